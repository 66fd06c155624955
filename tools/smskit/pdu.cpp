// smskit pdu decode|encode and smskit cb decode|encode.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "smskit/gsm/gsm_error.h"
#include "smskit/gsm/tpdu_types.h"
#include "smskit/util/unicode.h"
#include "smskit/xsms/text_submits.h"
#include "tools/smskit/commands.h"
#include "tools/smskit/pdu_json.h"

namespace smskit::tool {

namespace {

// Prints a JSON object one field a line, names aligned, texts without quotes.
void PrintReadable(const Json& j) {
  // The longest name is measured first, then each name is padded to that width plus two. With
  // SCTSTimeZone (12 characters) as the longest, "text" is followed by 12 + 2 - 4 = 10 spaces.
  std::size_t width = 0;
  for (const auto& [key, value] : j.items()) width = std::max(width, key.size());
  for (const auto& [key, value] : j.items()) {
    std::cout << key << std::string(width + 2 - key.size(), ' ')
              << (value.is_string() ? value.get<std::string>() : value.dump()) << "\n";
  }
}

void Print(const Json& j, bool json) {
  if (json)
    std::cout << j.dump() << "\n";
  else
    PrintReadable(j);
}

// A user who asks for one PDU never wants a shortened one: the codec would cut the user data.
constexpr const char* kTooLong = "the text is too long for one message (smskit pdu split cuts it into several)";

// Splitting serves as the length test: a text that yields more than one submit does not fit, and
// is refused instead of losing all but its first part.
std::unique_ptr<TSMS2> SubmitForText(const std::string& to, const std::string& text) {
  std::vector<std::unique_ptr<TSMSSubmit>> submits = CreateTextSubmits(to, UTF8ToWide(text));
  if (submits.size() > 1) GSMError(kTooLong);
  return std::move(submits.front());
}

// The check comes after the object is built, since the space left for the text depends on its
// coding and its header.
std::unique_ptr<TSMS2> FromJson(const Json& j) {
  std::unique_ptr<TSMS2> sms = SMSFromJson(j);
  if (!CarriesAllUserData(*sms)) GSMError(kTooLong);
  return sms;
}

}  // namespace

void AddPduCommands(CLI::App& app) {
  CLI::App& pdu = SubcommandGroup(app, "pdu", "Decode and build SMS PDUs (GSM 03.40)");

  struct DecodeOptions {
    std::string hex;
    bool json = false;
    std::string direction = "in";
    bool noSCA = false;
  };
  // The options are held by shared_ptr because the parser fills them and runs the callback after
  // this function has returned; locals would be gone by then.
  auto d = std::make_shared<DecodeOptions>();
  CLI::App* decode = pdu.add_subcommand("decode", "Decode a PDU given as hexadecimal text");
  decode->add_option("HEX", d->hex, "the PDU")->required();
  decode->add_flag("--json", d->json, "print one JSON object");
  // Only these two words pass the parse, so the callback may take anything but "in" as "out".
  decode->add_option("--direction", d->direction, "in: from the service centre; out: to it")
      ->check(CLI::IsMember({"in", "out"}));
  decode->add_flag("--no-sca", d->noSCA, "the PDU has no service centre field");
  decode->callback([d] {
    // With a null link the codec expects a service centre field in front; with NoSCALink it starts
    // at the message itself.
    std::unique_ptr<TSMS2> sms = DecodeStrictly(d->noSCA ? &NoSCALink() : nullptr, d->hex,
                                                d->direction == "in" ? sdFromNetwork : sdToNetwork);
    Print(SMSToJson(*sms), d->json);
  });

  struct EncodeOptions {
    std::string to, text;
    bool noSCA = false;
  };
  auto e = std::make_shared<EncodeOptions>();
  CLI::App* encode = pdu.add_subcommand(
      "encode", "Build a PDU from a JSON object on standard input, or an SMS-SUBMIT from --to and --text");
  auto* to = encode->add_option("--to", e->to, "destination number of an SMS-SUBMIT")->check(kDestinationNumber);
  encode->add_option("--text", e->text, "its text (7-bit when the GSM alphabet has it, else UCS-2)")->needs(to);
  // Each of --to and --text needs the other, so the callback can test --to alone to tell whether
  // the message comes from the command line. Giving just one of them is a usage error.
  to->needs(encode->get_option("--text"));
  encode->add_flag("--no-sca", e->noSCA, "write no service centre field");
  encode->callback([e, to] {
    // Standard input is read only when --to is absent, so the command line form never waits for
    // input.
    std::unique_ptr<TSMS2> sms = to->count() == 0 ? FromJson(ReadJsonInput(std::cin)) : SubmitForText(e->to, e->text);
    // The link keeps the codec from writing its empty centre field, and the false passed to
    // PDUWithSCA keeps one from being put in afterwards. Both are needed: a message whose own
    // first octet is 00 would otherwise look like an empty field.
    if (e->noSCA) sms->GSM = &NoSCALink();
    std::cout << PDUWithSCA(*sms, !e->noSCA) << "\n";
  });

  CLI::App& cb = SubcommandGroup(app, "cb", "Decode and build cell broadcast pages (GSM 03.41)");
  struct CBOptions {
    std::string hex;
    bool json = false;
  };
  auto c = std::make_shared<CBOptions>();
  CLI::App* cbDecode = cb.add_subcommand("decode", "Decode an 88-octet page given as hexadecimal text");
  cbDecode->add_option("HEX", c->hex, "the page")->required();
  cbDecode->add_flag("--json", c->json, "print one JSON object");
  cbDecode->callback([c] {
    TCellBroadcast page;
    page.SetPDU(c->hex);
    Print(CellBroadcastToJson(page), c->json);
  });
  CLI::App* cbEncode = cb.add_subcommand("encode", "Build a page from a JSON object on standard input");
  cbEncode->callback([] { std::cout << CellBroadcastFromJson(ReadJsonInput(std::cin)).GetPDU() << "\n"; });
}

}  // namespace smskit::tool
