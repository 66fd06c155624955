// EMS content of any length as ready SMS-SUBMITs, and the content of received parts back.
//
// Positions count UTF-16 code units of the whole text (an extension character of the GSM
// alphabet counts once). When the text and its objects need several messages, the text is cut as
// a long text is (septets or UCS-2, never inside a character); each object goes into the message
// that holds its position, at its position relative to that message's text; a formatting run
// that crosses a message boundary becomes one run per message; an object that does not fit in
// the room left in a message's header ends that message before its position and opens the next.
// Only extended objects are split across elements (and so across messages).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "smskit/gsm/tpdu_types.h"
#include "smskit/xsms/ems.h"
#include "smskit/xsms/text_submits.h"

namespace smskit {

// One object of the content at its position in the whole text. The object's own position field
// is the one inside its message; Position is what counts here.
struct TEMSItem {
  std::size_t Position = 0;
  // Formatting runs (TEMSTextFormat): the characters covered, which may exceed 255.
  std::size_t Length = 0;
  std::unique_ptr<TEMSObject> Object;
};

struct TEMSContent {
  std::u16string Text;
  // In the order of the message's elements; objects at one position keep their order.
  std::vector<TEMSItem> Items;

  TEMSItem& Add(std::size_t position, std::unique_ptr<TEMSObject> object, std::size_t length = 0) {
    Items.push_back({position, length, std::move(object)});
    return Items.back();
  }
};

// The submits for `content` to `destination`: 7-bit when every character is in the GSM default
// alphabet, UCS-2 otherwise; one message when it all fits, else concatenated messages (a
// `reference` above 255 uses the 16-bit element). Positions past the text count as its end. The
// submits carry DA, DCS, UD and TP-UDHI. EGSMError when an object does not fit in an empty
// message or the content needs more than 255 messages.
std::vector<std::unique_ptr<TSMSSubmit>> CreateEMSSubmits(std::string_view destination, const TEMSContent& content,
                                                         int reference = kFreshReference);

// The content of the parts of one message (SMS-DELIVERs or SMS-SUBMITs, any order): the whole
// text with every object at its absolute position, runs continued across parts joined into one,
// extended objects split over elements and parts put together (their Data whole). EGSMError when
// parts are missing or belong to different messages; an object's decoding error passes through.
TEMSContent ReadEMSContent(const std::vector<const TSMS2*>& parts);

// The position of an object inside its message (TEMSPosObject, extended and reused extended
// objects), or -1 for an object without one.
int MessagePositionOf(const TEMSObject& object);

}  // namespace smskit
