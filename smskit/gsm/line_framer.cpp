#include "smskit/gsm/line_framer.h"

#include <algorithm>

namespace smskit {

void TLineFramer::Feed(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() <= capacity_) return;
  // Nobody takes the lines: the oldest bytes go, and the line they were cut from with them (it
  // is not joined across the gap).
  const std::size_t over = buffer_.size() - capacity_;
  dropped_ += over;
  Consume(over);
  skipping_ = true;
  bodyLength_ = 0;
}

void TLineFramer::Consume(std::size_t n) {
  buffer_.erase(0, n);
  position_ += n;
  scanned_ = 0;
}

void TLineFramer::Clear(std::uint64_t position) {
  buffer_.clear();
  position_ = position;
  scanned_ = 0;
  skipping_ = false;
  bodyLength_ = 0;
}

void TLineFramer::ExpectBody(std::size_t length) {
  bodyLength_ = std::min(length, kMaxATLine);
  bodyStarted_ = false;
  bodyLF_ = false;
}

bool TLineFramer::NextBody(TFramedLine& line) {
  // The header's own CRs and one LF, whenever they arrive, are not the body.
  while (!bodyStarted_) {
    if (buffer_.empty()) return false;
    const char c = buffer_[0];
    if (c == '\r' && !bodyLF_) {
      Consume(1);
      continue;
    }
    if (c == '\n' && !bodyLF_) {
      Consume(1);
      bodyLF_ = true;
    }
    bodyStarted_ = true;
  }
  const std::size_t limit = std::min(bodyLength_, buffer_.size());
  const std::size_t cr = buffer_.find('\r');
  std::size_t length;
  std::size_t consumed;
  if (cr != std::string::npos && cr < limit) {
    length = cr;
    consumed = cr + 1;
  } else if (buffer_.size() >= bodyLength_) {
    length = bodyLength_;  // a full-length body: the byte after it is not ours
    consumed = bodyLength_;
  } else {
    return false;
  }
  line.Text = buffer_.substr(0, length);
  line.Start = position_;
  line.End = position_ + consumed;
  line.Body = true;
  Consume(consumed);
  bodyLength_ = 0;
  return true;
}

bool TLineFramer::Next(TFramedLine& line) {
  if (bodyLength_ > 0) return NextBody(line);
  const std::size_t n = buffer_.size();
  std::size_t i = 0;
  while (i < n) {
    if (skipping_) {  // the rest of an overlong line, up to its end
      std::size_t end = i;
      while (end < n && InLine(buffer_[end])) ++end;
      dropped_ += end - i;
      if (end == n) {
        Consume(n);
        return false;
      }
      skipping_ = false;
      i = end + 1;
      continue;
    }
    if (static_cast<unsigned char>(buffer_[i]) < 0x20) {  // between lines
      ++i;
      continue;
    }
    const std::size_t start = i;
    std::size_t end = start == 0 ? std::max(scanned_, start) : start;
    while (end < n && InLine(buffer_[end])) ++end;
    if (end == n) {  // unfinished: waits for more, unless it is already too long
      if (n - start > kMaxATLine) {
        dropped_ += n - start;
        skipping_ = true;
        Consume(n);
      } else {
        Consume(start);
        scanned_ = buffer_.size();
      }
      return false;
    }
    if (end - start > kMaxATLine) {
      dropped_ += end - start;  // complete, but no device line is that long
    } else if (buffer_[end] == ending_.Terminator) {
      line.Text = buffer_.substr(start, end - start);
      if (ending_.CRInLine && !line.Text.empty() && line.Text.back() == '\r') line.Text.pop_back();
      line.Start = position_ + start;
      line.End = position_ + end + 1;
      line.Body = false;
      Consume(end + 1);
      return true;
    }
    // Any other control byte drops the text before it.
    i = end + 1;
  }
  Consume(n);
  return false;
}

}  // namespace smskit
