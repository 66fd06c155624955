// The message service commands of GSM 07.05: settings, storages, sending, writing, reading,
// listing and deleting, and the body that ends a two-stage command.
#include <algorithm>
#include <iterator>
#include <set>
#include <string>

#include "sim/modem/at_params.h"
#include "sim/modem/command_context.h"
#include "sim/modem/result_codes.h"

namespace smskit {

using namespace simat;
using namespace simtpdu;

// Chooses the three storages. Mem[0] is the one that +CMGR, +CMGL and +CMGD work on, and Mem[1]
// the one that +CMGW writes to and +CMSS sends from; by GSM 07.05 the third is for received
// messages.
void TModemSimulator::CmdCpms(TCommandContext& ctx) {
  // Gives "used,total": three messages in an SM of 20 places read "3,20".
  auto counts = [this](const std::string& m) { return std::to_string(Used(m)) + "," + std::to_string(Capacity(m)); };
  switch (ctx.Kind) {
    case TCommandContext::kRead:
      return ctx.Info("+CPMS: " + Quote(Mem[0]) + "," + counts(Mem[0]) + "," + Quote(Mem[1]) + "," + counts(Mem[1]) +
                      "," + Quote(Mem[2]) + "," + counts(Mem[2]));
    case TCommandContext::kTest: {
      std::string list;
      // The same list is offered for all three storages; a model with "SM,ME" answers ("SM","ME")
      // three times.
      for (const std::string& s : SplitParams(Dialect->Storages)) list += (list.empty() ? "" : ",") + Quote(s);
      return ctx.Info("+CPMS: (" + list + "),(" + list + "),(" + list + ")");
    }
    case TCommandContext::kExec:
      return ctx.Fail("ERROR");
    case TCommandContext::kSet:
      break;
  }
  std::vector<std::string> p = SplitParams(ctx.Args);
  // One to three storages may be given, and those left off the end keep their setting:
  // AT+CPMS="ME" changes Mem[0] alone.
  if (p.empty() || p.size() > 3) return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsNotAllowed));
  // All names are checked before the first is assigned, so a refused command changes nothing.
  for (const std::string& m : p)
    if (!IsQuoted(m) || !KnowsStorage(FromTe(Unquote(m))))
      return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsNotAllowed));
  for (std::size_t i = 0; i < p.size(); ++i) Mem[i] = FromTe(Unquote(p[i]));
  // The answer to a set lists the counts without the storage names, unlike the read form.
  ctx.Info("+CPMS: " + counts(Mem[0]) + "," + counts(Mem[1]) + "," + counts(Mem[2]));
}

void TModemSimulator::CmdCsms(TCommandContext& ctx) {
  switch (ctx.Kind) {
    case TCommandContext::kRead:
      return ctx.Info("+CSMS: " + std::to_string(ServiceLevel) + ",1,1,1");
    case TCommandContext::kTest:
      return ctx.Info("+CSMS: (0,1)");
    case TCommandContext::kExec:
      return ctx.Fail("ERROR");
    case TCommandContext::kSet: {
      int n;
      // Parsed into a local, so a refused value leaves the service level as it was.
      if (!ToInt(ctx.Args, n, 0, 1)) return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsNotSupported));
      ServiceLevel = n;
      // By GSM 07.05 the three ones stand for support of received, sent and broadcast messages.
      // The read form puts the service level in front of them.
      return ctx.Info("+CSMS: 1,1,1");
    }
  }
}

void TModemSimulator::CmdCsca(TCommandContext& ctx) {
  switch (ctx.Kind) {
    case TCommandContext::kRead:
      return ctx.Info("+CSCA: " + Quote(ToTe(ServiceCentre)) + "," + std::to_string(AddressType(ServiceCentre)));
    case TCommandContext::kTest:
      // No information line is added, so the test form is answered by the plain OK that
      // ExecuteLine sets.
      return;
    case TCommandContext::kExec:
      return ctx.Fail("ERROR");
    case TCommandContext::kSet:
      break;
  }
  std::vector<std::string> p = SplitParams(ctx.Args);
  // A second parameter, the address type, is accepted but not stored: the read form derives the
  // type from the number itself. The error code follows the current message format, as in the
  // other message commands.
  if (p.empty() || p.size() > 2 || !IsQuoted(p[0]))
    return ctx.Fail("+CMS ERROR: " + std::to_string(Format == 0 ? kCmsBadPduParam : kCmsBadTextParam));
  std::string address = FromTe(Unquote(p[0]));
  // An empty address leaves the one stored on the SIM, as the devices do that accept it.
  if (address.empty()) return;
  // Checked before the assignment, so a bad number leaves the old service centre in force.
  if (!ValidNumber(address))
    return ctx.Fail("+CMS ERROR: " + std::to_string(Format == 0 ? kCmsBadPduParam : kCmsBadTextParam));
  ServiceCentre = address;
}

void TModemSimulator::CmdCmgf(TCommandContext& ctx) {
  switch (ctx.Kind) {
    case TCommandContext::kRead:
      return ctx.Info("+CMGF: " + std::to_string(Format));
    case TCommandContext::kTest:
      return ctx.Info(Dialect->Pdu && Dialect->Text ? "+CMGF: (0,1)" : Dialect->Pdu ? "+CMGF: (0)" : "+CMGF: (1)");
    case TCommandContext::kExec:
      // Without a value the command returns to PDU mode, or to text mode on a model such as
      // Nokia9110 that has no PDU mode.
      Format = Dialect->Pdu ? 0 : 1;
      return;
    case TCommandContext::kSet: {
      int n;
      // The mode must be one the model has: an A1, with Text off, refuses 1. Format also decides
      // how ReceiveBodyByte and FinishBody treat a body, so it changes only after this check.
      if (!ToInt(ctx.Args, n, 0, 1) || (n == 0 && !Dialect->Pdu) || (n == 1 && !Dialect->Text))
        return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsNotSupported));
      Format = n;
      return;
    }
  }
}

void TModemSimulator::CmdCsdh(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kRead) return ctx.Info("+CSDH: " + std::to_string(ShowHeaders ? 1 : 0));
  if (ctx.Kind == TCommandContext::kTest) return ctx.Info("+CSDH: (0,1)");
  // The form without a value keeps this 0 and so switches the headers off.
  int n = 0;
  if (ctx.Kind == TCommandContext::kSet && !ToInt(ctx.Args, n, 0, 1)) return ctx.Fail("ERROR");
  ShowHeaders = n == 1;
}

void TModemSimulator::CmdCnmi(TCommandContext& ctx) {
  switch (ctx.Kind) {
    case TCommandContext::kRead: {
      std::string text = "+CNMI: ";
      for (int i = 0; i < 5; ++i) text += (i ? "," : "") + std::to_string(Cnmi[i]);
      return ctx.Info(text);
    }
    case TCommandContext::kTest:
      return ctx.Info("+CNMI: " + CnmiRanges);
    case TCommandContext::kExec:
      return ctx.Fail("ERROR");
    case TCommandContext::kSet:
      break;
  }
  std::vector<std::string> p = SplitParams(ctx.Args);
  // One set of allowed values for each position: "(0,2)" admits 0 and 2 but not 1.
  std::vector<std::set<int>> ranges = ParseRanges(CnmiRanges);
  if (p.empty() || p.size() > 5) return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsNotSupported));
  int values[5];
  // Works on a copy so that an error in a later value does not leave the earlier ones applied.
  // With "2,,,1" the first and fourth values change and the other three stay.
  std::copy(std::begin(Cnmi), std::end(Cnmi), values);
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i].empty()) continue;  // an omitted value keeps its setting
    int v;
    // A position for which the range list has no entry is held to 0 to 9 only.
    if (!ToInt(p[i], v, 0, 9) || (i < ranges.size() && !ranges[i].count(v)))
      return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsNotSupported));
    values[i] = v;
  }
  std::copy(std::begin(values), std::end(values), Cnmi);
  // The held indications are dealt with through the response's After list instead of here in the
  // handler. A fifth value of 1 discards them and any other lets them be flushed. The lambda looks
  // at Cnmi when it runs, so it sees the value in force by then.
  if (Cnmi[0] != 0) {
    ctx.Response.After.push_back([this] {
      if (Cnmi[4] == 1) HeldIndications.clear();
      FlushIndications();
    });
  }
}

void TModemSimulator::CmdCsmp(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kRead) {
    // Bits 3 and 4 of the first octet give the validity period format, and 3 means an absolute
    // time. 17 gives (17 >> 3) & 3 = 2, so the number is shown; 25 gives 3, so the quoted time
    // stamp is shown.
    std::string vp = (((Csmp[0] >> 3) & 3) == 3) ? Quote(CsmpAbsoluteVp) : std::to_string(Csmp[1]);
    return ctx.Info("+CSMP: " + std::to_string(Csmp[0]) + "," + vp + "," + std::to_string(Csmp[2]) + "," +
                    std::to_string(Csmp[3]));
  }
  if (ctx.Kind == TCommandContext::kTest) return;
  if (ctx.Kind == TCommandContext::kExec) return ctx.Fail("ERROR");
  std::vector<std::string> p = SplitParams(ctx.Args);
  if (p.empty() || p.size() > 4) return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsBadTextParam));
  // Copies take the new values, and the settings are replaced only once every parameter has
  // passed. An omitted parameter keeps its old value.
  int values[4];
  std::copy(std::begin(Csmp), std::end(Csmp), values);
  std::string absolute = CsmpAbsoluteVp;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i].empty()) continue;
    TStamp stamp;
    // The second parameter may be a number or a quoted time stamp. A time stamp is kept apart from
    // the number, which stays unchanged, and the read form picks one by the first octet.
    if (i == 1 && IsQuoted(p[i]) && ParseTextStamp(Unquote(p[i]), stamp)) {
      absolute = Unquote(p[i]);
      continue;
    }
    if (!ToInt(p[i], values[i], 0, 255)) return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsBadTextParam));
  }
  std::copy(std::begin(values), std::end(values), Csmp);
  CsmpAbsoluteVp = absolute;
}

// GSM 07.05 §3.3.4-5: one profile of the service centre, the text-mode parameters (and the
// broadcast types, which the device does not keep).
void TModemSimulator::CmdCsas(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kTest) return ctx.Info("+CSAS: (0)");
  if (!ctx.ExecOrSetTo(0))  // the one profile there is
    return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsNotSupported));
  // Saves exactly what CmdCres restores. A setting added to one of the two must be added to the
  // other, or a restore would be incomplete.
  Saved.ServiceCentre = ServiceCentre;
  std::copy(std::begin(Csmp), std::end(Csmp), Saved.Csmp);
  Saved.CsmpAbsoluteVp = CsmpAbsoluteVp;
}

// Brings back the service centre and the text-mode parameters from Saved. Message format, storages
// and indication settings are not part of the profile and stay as they are.
void TModemSimulator::CmdCres(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kTest) return ctx.Info("+CRES: (0)");
  if (!ctx.ExecOrSetTo(0))  // the one profile there is
    return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsNotSupported));
  ServiceCentre = Saved.ServiceCentre;
  std::copy(std::begin(Saved.Csmp), std::end(Saved.Csmp), Csmp);
  CsmpAbsoluteVp = Saved.CsmpAbsoluteVp;
}

// GSM 07.05 §3.5.6: keep the link to the network open between messages. The network side here
// has no link to keep, so the setting is only remembered.
void TModemSimulator::CmdCmms(TCommandContext& ctx) {
  switch (ctx.Kind) {
    case TCommandContext::kRead:
      return ctx.Info("+CMMS: " + std::to_string(MoreMessages));
    case TCommandContext::kTest:
      return ctx.Info("+CMMS: (0-2)");
    case TCommandContext::kExec:
      return ctx.Fail("ERROR");
    case TCommandContext::kSet:
      if (!ToInt(Trim(ctx.Args), MoreMessages, 0, 2)) return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsNotSupported));
  }
}

// First stage only: it checks the parameters and asks for the body. The message goes out in
// FinishBody, once Ctrl-Z has arrived.
void TModemSimulator::CmdCmgs(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kTest) return;
  if (ctx.Kind != TCommandContext::kSet) return ctx.Fail("ERROR");
  std::vector<std::string> p = SplitParams(ctx.Args);
  int length;
  // PDU mode takes a single parameter, the length. The number parsed here serves only the range
  // check; the argument text is kept in BodyArgs for the second stage.
  if (Format == 0 && (p.size() != 1 || !ToInt(p[0], length, 1, 255)))
    return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsBadPduParam));
  // Text mode takes a quoted, valid number and optionally its type.
  if (Format == 1 && (p.empty() || p.size() > 2 || !IsQuoted(p[0]) || !ValidNumber(FromTe(Unquote(p[0])))))
    return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsBadTextParam));
  BodyCommand = "+CMGS";
  BodyArgs = ctx.Args;
  // Makes ExecuteLine stop and ProcessLine switch the input to body bytes. BodyCommand and
  // BodyArgs must be set by then, since the context does not outlive the line.
  ctx.Response.Prompt = true;
}

// Works in two stages like CmdCmgs, but FinishBody stores the message instead of sending it.
void TModemSimulator::CmdCmgw(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kTest) return;
  if (ctx.Kind == TCommandContext::kRead) return ctx.Fail("ERROR");
  std::vector<std::string> p = SplitParams(ctx.Args);
  int length;
  // PDU mode needs the length and allows a status after it; FinishBody reads that status from
  // BodyArgs.
  if (Format == 0 && (p.empty() || p.size() > 2 || !ToInt(p[0], length, 1, 255)))
    return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsBadPduParam));
  // In text mode the address may be missing or empty, so a draft can be stored without a
  // recipient. One that is given must be valid.
  if (Format == 1 && !p.empty() &&
      (!IsQuoted(p[0]) || (!Unquote(p[0]).empty() && !ValidNumber(FromTe(Unquote(p[0]))))))
    return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsBadTextParam));
  BodyCommand = "+CMGW";
  BodyArgs = ctx.Args;
  ctx.Response.Prompt = true;
}

void TModemSimulator::CmdCmss(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kTest) return;
  if (ctx.Kind != TCommandContext::kSet) return ctx.Fail("ERROR");
  std::vector<std::string> p = SplitParams(ctx.Args);
  int index;
  if (p.empty() || !ToInt(p[0], index)) return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsBadIndex));
  auto* slot = Slot(Mem[1], index);
  // There are three ways to fail: no such place, an empty place, or a received message. Statuses 0
  // and 1 are received unread and read, 2 and 3 stored unsent and sent, and only the last two can
  // be sent from storage.
  if (!slot || !*slot || (*slot)->Status < 2) return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsBadIndex));
  // A copy, so that a different recipient changes what is sent and not what is stored.
  std::string tpdu = (*slot)->Tpdu;
  if (p.size() >= 2) {
    // Another recipient means taking the TPDU apart, replacing the address and building it anew.
    // The address type comes from the new number, not from a parameter.
    TSubmit s;
    if (!ParseSubmit(tpdu, s) || !ValidNumber(FromTe(Unquote(p[1]))))
      return ctx.Fail("+CMS ERROR: " + std::to_string(Format == 0 ? kCmsBadPduParam : kCmsBadTextParam));
    s.DA = FromTe(Unquote(p[1]));
    s.DAType = AddressType(s.DA);
    tpdu = BuildSubmit(s);
  }
  int mr, cms;
  // A refused submission returns here, before the stored message is marked as sent.
  if (!Submit(tpdu, ctx.Response, mr, cms)) return ctx.Fail("+CMS ERROR: " + std::to_string(cms));
  (*slot)->Status = 3;
  ctx.Info("+CMSS: " + std::to_string(mr));
}

void TModemSimulator::CmdCmgr(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kTest) return;
  if (ctx.Kind != TCommandContext::kSet) return ctx.Fail("ERROR");
  int index;
  if (!ToInt(ctx.Args, index)) return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsBadIndex));
  auto* slot = Slot(Mem[0], index);
  if (!slot || !*slot) return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsBadIndex));
  TStoredMessage& m = **slot;
  if (Format == 0) {
    // The length counts the TPDU alone, without any service-centre field that belongs to the PDU
    // line.
    ctx.Info("+CMGR: " + std::to_string(m.Status) + ",," + std::to_string(m.Tpdu.size()));
    ctx.Info(PduLine(m));
  } else {
    std::string body;
    // Builds the header and fills in the body at the same time, so it must come before the body is
    // used.
    ctx.Info(TextHeader(m, false, index, body));
    // A status report has no text of its own; its header line is the whole answer.
    if (!IsStatusReport(m)) ctx.Info(body);
  }
  // Marked as read only after the answer is composed, so the first reading still shows status 0.
  // Other statuses stay as they are.
  if (m.Status == 0) m.Status = 1;
}

void TModemSimulator::CmdCmgl(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kTest)
    return ctx.Info(Format == 0 ? "+CMGL: (0-4)"
                                : "+CMGL: (\"REC UNREAD\",\"REC READ\",\"STO UNSENT\",\"STO SENT\",\"ALL\")");
  if (ctx.Kind == TCommandContext::kRead) return ctx.Fail("ERROR");
  if (ctx.Kind == TCommandContext::kExec && Dialect->ListNeedsStatus) return ctx.Fail("ERROR");
  // Without a value the command lists the received unread messages, status 0.
  int filter = 0;
  if (ctx.Kind == TCommandContext::kSet) {
    bool ok = false;
    if (Format == 0) {
      ok = ToInt(ctx.Args, filter, 0, 4);
    } else {
      // In text mode the position in kStatusNames is the status number, with 4 for "ALL". The
      // comparison includes the quotes and is case-sensitive.
      for (int s = 0; s <= 4; ++s)
        if (Trim(ctx.Args) == Quote(kStatusNames[s])) {
          filter = s;
          ok = true;
        }
    }
    if (!ok) return ctx.Fail("+CMS ERROR: " + std::to_string(Format == 0 ? kCmsBadPduParam : kCmsBadTextParam));
  }
  std::vector<std::pair<int, TStoredMessage*>> found;
  // Keeps pointers to the stored messages, not copies, so that the marking at the end reaches the
  // storage. The storage must not be altered in between.
  for (auto& entry : List(Mem[0]))
    if (filter == 4 || entry.second->Status == filter) found.push_back(entry);
  // Other models answer an empty list with just OK.
  if (found.empty() && Dialect->EmptyListIsError) return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsBadIndex));
  for (auto& [index, m] : found) {
    if (Format == 0) {
      ctx.Info("+CMGL: " + std::to_string(index) + "," + std::to_string(m->Status) + ",," +
               std::to_string(m->Tpdu.size()));
      ctx.Info(PduLine(*m));
    } else {
      std::string body;
      ctx.Info(TextHeader(*m, true, index, body));
      if (!IsStatusReport(*m)) ctx.Info(body);
    }
  }
  // Done after the listing, so the lines show the status from before. Only listed messages are
  // marked, so a filter of 2 leaves unread ones unread.
  for (auto& entry : found)
    if (entry.second->Status == 0) entry.second->Status = 1;
}

void TModemSimulator::CmdCmgd(TCommandContext& ctx) {
  // Places are numbered from 1, so the upper bound is the capacity itself.
  if (ctx.Kind == TCommandContext::kTest)
    return ctx.Info("+CMGD: (1-" + std::to_string(Capacity(Mem[0])) + "),(0-4)");
  if (ctx.Kind != TCommandContext::kSet) return ctx.Fail("ERROR");
  std::vector<std::string> p = SplitParams(ctx.Args);
  int index = 0, flag = 0;
  if (p.empty() || p.size() > 2 || (p.size() == 2 && !ToInt(p[1], flag, 0, 4)))
    return ctx.Fail("+CMS ERROR: " + std::to_string(Format == 0 ? kCmsBadPduParam : kCmsBadTextParam));
  // Only flag 0, also the default, uses the index. With any other flag the index is not even
  // parsed.
  if (flag == 0) {
    auto* slot = ToInt(p[0], index) ? Slot(Mem[0], index) : nullptr;
    // Only a place that does not exist is an error; deleting an empty one succeeds.
    if (!slot) return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsBadIndex));
    slot->reset();
    return;
  }
  // GSM 07.05 <delflag>: 1 read, 2 read and sent, 3 read, sent and unsent, 4 all.
  for (int i = 1; i <= Capacity(Mem[0]); ++i) {
    auto* slot = Slot(Mem[0], i);
    if (!slot || !*slot) continue;
    int s = (*slot)->Status;
    // Flag 0 has returned already, so read messages go with every flag that gets here. Flag 2
    // drops statuses 1 and 3 and keeps 0 and 2; unread messages go only with flag 4.
    bool drop = flag == 4 || s == 1 || (flag >= 2 && s == 3) || (flag >= 3 && s == 2);
    if (drop) slot->reset();
  }
}

// One pending message allows one acknowledgement, and a second is answered with an error.
// Parameters are not looked at.
void TModemSimulator::CmdCnma(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kTest) return;
  if (!AckPending) return ctx.Fail("+CMS ERROR: " + std::to_string(kCmsNoAckExpected));
  AckPending = false;
}

// Second stage of +CMGS and +CMGW, called by ReceiveBodyByte with true for Ctrl-Z and false for
// ESC. It relies on BodyCommand, BodyArgs and BodyBuffer, filled since the first stage.
void TModemSimulator::FinishBody(bool send) {
  AddLog(BodyBuffer + (send ? "\x1a" : "\x1b"));
  // Set before the outcome is known, so each path below returns the device to reading commands.
  InputState = inCommand;
  std::optional<TModemReply> reply;
  // Swapping takes the scripted answer out of the member, so it cannot apply to a later message.
  reply.swap(BodyReply);
  TResponse response;
  if (!send) {
    // Cancelling neither sends nor stores anything, and still ends in OK.
    response.Final = "OK";
    SendResponse(response, nullptr);
  } else if (reply && reply->Answer && !reply->Execute) {
    // A scripted answer that does not ask for execution replaces the work: the body is dropped
    // unparsed.
    SendResponse(response, &*reply);
  } else {
    int cms = 0;
    std::string tpdu, sca;
    // An overlong body was cut off at the limit while it was received, so it is refused and not
    // sent in part.
    bool ok = !BodyOverflow;
    if (!ok) cms = Format == 0 ? kCmsBadPduParam : kCmsBadTextParam;
    if (ok && Format == 0) {
      ok = ParsePduBody(BodyBuffer, tpdu, sca, cms);
    } else if (ok) {
      ok = BuildTextSubmit(BodyBuffer, tpdu, cms);
      // Text mode carries no service centre in the body, so the one set by +CSCA is used.
      sca = ServiceCentre;
    }
    if (ok && BodyCommand == "+CMGS") {
      int mr;
      ok = Submit(tpdu, response, mr, cms);
      if (ok) response.Lines.push_back("+CMGS: " + std::to_string(mr));
    } else if (ok) {
      // A message is stored as unsent unless the first stage named another status.
      int status = 2;
      std::vector<std::string> p = SplitParams(BodyArgs);
      // The status is the second parameter in PDU mode, after the length, and the third in text
      // mode, after address and type.
      std::size_t statAt = Format == 0 ? 1 : 2;
      if (p.size() > statAt) {
        if (Format == 0) {
          ToInt(p[statAt], status, 2, 3);
        } else {
          for (int s = 2; s <= 3; ++s)
            if (Unquote(p[statAt]) == kStatusNames[s]) status = s;
        }
      }
      // A negative index means that the storage has no free place.
      int index = Store(Mem[1], {0, status, tpdu, sca});
      if (index < 0) {
        ok = false;
        cms = kCmsMemoryFull;
      } else {
        response.Lines.push_back("+CMGW: " + std::to_string(index));
      }
    }
    response.Final = ok ? "OK" : "+CMS ERROR: " + std::to_string(cms);
    SendResponse(response, reply ? &*reply : nullptr);
  }
  BodyBuffer.clear();
  // Comes after the final answer is sent, so that waiting indications follow it and do not split
  // it.
  FlushIndications();
}

}  // namespace smskit
