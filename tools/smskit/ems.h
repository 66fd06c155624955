// smskit ems decode|encode: EMS content (formatting, sounds, pictures, animations, extended
// objects) of one message's parts, and the SMS-SUBMITs of a text with such objects. The pieces
// here are shared with send --ems, pdu join and watch.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "smskit/gsm/tpdu_types.h"
#include "smskit/platform/bitmap.h"
#include "smskit/xsms/ems_submits.h"
#include "tools/smskit/pdu_json.h"

namespace smskit::tool {

// What `smskit ems encode` takes, as options or as the same fields of a JSON object: "to",
// "text", and lists of "bold"/"italic" ("A:B": B characters from position A), "color"
// ("A:B:FG:BG"), "sound"/"animation" ("POS:ID"; an animation also "POS:FILE.png", a strip of four
// frames), "picture" ("POS:FILE.png"), "imelody" ("POS:FILE").
struct TEMSEncodeOptions {
  std::string To, Text;
  std::vector<std::string> Bold, Italic, Color, Sound, Animation, Picture, IMelody;
  int Reference = kFreshReference;
};

// The submits the options describe (EMSContentOf, then CreateEMSSubmits).
std::vector<std::unique_ptr<TSMSSubmit>> EMSSubmitsOf(const TEMSEncodeOptions& o);

// The submits of a JSON object of the same fields, to `to` when that is given; EGSMError for a
// malformed field.
std::vector<std::unique_ptr<TSMSSubmit>> EMSSubmitsOfJson(const Json& j, const std::string& to);
// A JSON file; EGSMError when it is not JSON.
Json ReadJsonFile(const std::string& path);
// Reads the fields of a JSON object; UsageError for a field of the wrong type.
TEMSEncodeOptions EMSOptionsFromJson(const Json& j);
// The content the options describe. UsageError for a malformed value, EGSMError or a file error
// for a picture or melody that cannot be read.
TEMSContent EMSContentOf(const TEMSEncodeOptions& o);

// The kind of an object ("small picture", ...), its position inside its message and its size in
// octets, with its fields.
Json EMSItemToJson(const TEMSItem& item);
// One line: kind, position, size and the main fields.
std::string DescribeEMSItem(const TEMSItem& item);

// "ems": the objects of the parts of a completed message, when they carry any; "ems_error" when
// an object cannot be read (the message itself is still shown).
void AddEMSObjects(Json& message, const std::vector<const TSMS2*>& parts);

// The "ems" objects of a message as AddEMSObjects put them, one indented line each (kind,
// position, size), or its "ems_error".
void PrintEMSObjects(std::ostream& out, const Json& message);

// PNG files: black and white (dark opaque pixels are black).
TBitmap ReadPNG(const std::string& path);
void WritePNG(const std::string& path, const TBitmap& image);

}  // namespace smskit::tool
