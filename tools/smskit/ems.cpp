// smskit ems decode|encode.
#include "tools/smskit/ems.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "smskit/connect/helpers.h"
#include "smskit/gsm/gsm_error.h"
#include "smskit/util/unicode.h"
#include "smskit/xsms/ems_extended.h"
#include "smskit/xsms/ems_objects.h"
#include "tools/smskit/commands.h"

namespace smskit::tool {

namespace {

// Kind names by identifier, 0x0A to 0x1A.
constexpr const char* kKinds[] = {
    "text format",       "predefined sound",       "user-defined sound",  "predefined animation",
    "large animation",   "small animation",        "large picture",       "small picture",
    "variable picture",  "user prompt",            "extended object",     "reused extended object",
    "compression control", "object distribution indicator", "vector graphics", "character-size vector graphics",
    "extended object data request",
};

// The table is indexed by the distance from the first identifier, so its order must follow the
// identifiers; the range check keeps other values from reading outside it.
std::string KindOf(const TEMSObject& o) {
  const std::uint8_t iei = o.GetIEI();
  return iei >= kEMSFirstIEI && iei <= kEMSLastIEI ? kKinds[iei - kEMSFirstIEI] : "unknown";
}

// "A:B:..." as `count` fields; the last takes the rest, colons included (a file name).
std::vector<std::string> Fields(const std::string& option, const std::string& value, std::size_t count) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  // Splits at the first count - 1 colons only: with two fields, "5:C:a.png" gives "5" and
  // "C:a.png". Too few colons end the loop early, and the size check below then refuses the value.
  for (std::size_t i = 0; i + 1 < count; ++i) {
    const std::size_t colon = value.find(':', from);
    if (colon == std::string::npos) break;
    fields.push_back(value.substr(from, colon - from));
    from = colon + 1;
  }
  fields.push_back(value.substr(from));
  if (fields.size() != count) throw UsageError(option + ": expected " + std::to_string(count) + " fields: " + value);
  return fields;
}

// Accepts text only when stoi consumes all of it: "5x" stops after one character and is refused. A
// number too large for int throws inside stoi and ends in the same UsageError as other bad text.
int Number(const std::string& option, const std::string& text, int max) {
  std::size_t used = 0;
  int n = -1;
  try {
    n = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || text.empty() || n < 0 || n > max)
    throw UsageError(option + ": not a number from 0 to " + std::to_string(max) + ": " + text);
  return n;
}


std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A single text counts as a list of one, so "bold": "0:4" means the same as "bold": ["0:4"]. A
// missing field gives an empty list, while null or a number is an error.
std::vector<std::string> StringList(const Json& j, const char* name) {
  std::vector<std::string> out;
  if (!j.contains(name)) return out;
  // Indexing a const JSON object needs an existing key, which is why contains() is asked first.
  const Json& v = j[name];
  if (v.is_string()) return {v.get<std::string>()};
  if (!v.is_array()) throw UsageError(std::string(name) + ": expected a text or a list of texts");
  for (const Json& e : v) {
    if (!e.is_string()) throw UsageError(std::string(name) + ": expected a list of texts");
    out.push_back(e.get<std::string>());
  }
  return out;
}

}  // namespace

// Checks only the JSON types. The entries of the lists keep their command-line form, such as
// "0:4", and EMSContentOf parses them, so both kinds of input obey the same rules for positions
// and files. Fields with other names are ignored.
TEMSEncodeOptions EMSOptionsFromJson(const Json& j) {
  if (!j.is_object()) throw UsageError("the input must be a JSON object");
  TEMSEncodeOptions o;
  auto text = [&](const char* name, std::string& field) {
    if (!j.contains(name)) return;
    if (!j[name].is_string()) throw UsageError(std::string(name) + ": expected a text");
    field = j[name].get<std::string>();
  };
  text("to", o.To);
  text("text", o.Text);
  o.Bold = StringList(j, "bold");
  o.Italic = StringList(j, "italic");
  o.Color = StringList(j, "color");
  o.Sound = StringList(j, "sound");
  o.Animation = StringList(j, "animation");
  o.Picture = StringList(j, "picture");
  o.IMelody = StringList(j, "imelody");
  if (j.contains("reference")) {
    // The range is checked as long long before the value is narrowed: 4294967296 read straight
    // into a 32-bit int could pass as 0.
    if (!j["reference"].is_number_integer() || j["reference"].get<long long>() < 0 ||
        j["reference"].get<long long>() > 0xFFFF)
      throw UsageError("reference: expected a number from 0 to 65535");
    o.Reference = j["reference"].get<int>();
  }
  return o;
}

// Builds the content kind by kind, not in the order of the options on the command line. Positions
// count characters of the converted text, not UTF-8 bytes: "Grüße" is 7 bytes long but its last
// position is 5.
TEMSContent EMSContentOf(const TEMSEncodeOptions& o) {
  TEMSContent c;
  c.Text = UTF8ToWide(o.Text);
  // An object stands at a position of the text, its end included; a run lies inside the text.
  const int end = static_cast<int>(c.Text.size());
  auto run = [&](const char* option, const std::string& value, std::size_t fields, auto style) {
    const auto f = Fields(option, value, fields);
    auto format = std::make_unique<TEMSTextFormat>();
    // The length may reach only to the end of the text: with 10 characters, "7:3" passes and "7:4"
    // is refused, since 10 - 7 = 3. pos must be declared first because the limit of len uses it.
    const int pos = Number(option, f[0], end), len = Number(option, f[1], end - pos);
    // The style callback gets all the fields, as a colour run reads its two codes from the third
    // and fourth; bold and italic ignore them.
    style(*format, f);
    c.Add(static_cast<std::size_t>(pos), std::move(format), static_cast<std::size_t>(len));
  };
  for (const std::string& v : o.Bold) run("--bold", v, 2, [](TEMSTextFormat& f, auto&) { f.SetBold(true); });
  for (const std::string& v : o.Italic) run("--italic", v, 2, [](TEMSTextFormat& f, auto&) { f.SetItalic(true); });
  for (const std::string& v : o.Color)
    run("--color", v, 4, [](TEMSTextFormat& f, const std::vector<std::string>& fields) {
      f.SetForegroundColor(static_cast<std::uint8_t>(Number("--color", fields[2], 15)));
      f.SetBackgroundColor(static_cast<std::uint8_t>(Number("--color", fields[3], 15)));
    });
  for (const std::string& v : o.Sound) {
    const auto f = Fields("--sound", v, 2);
    auto s = std::make_unique<TEMSSoundPredef>();
    s->SoundId = static_cast<std::uint8_t>(Number("--sound", f[1], 255));
    c.Add(static_cast<std::size_t>(Number("--sound", f[0], end)), std::move(s));
  }
  for (const std::string& v : o.Animation) {
    const auto f = Fields("--animation", v, 2);
    const auto pos = static_cast<std::size_t>(Number("--animation", f[0], end));
    // Digits alone are the number of a predefined animation, anything else a file name. A file
    // whose name is all digits therefore needs a path, such as "./12".
    if (!f[1].empty() && f[1].find_first_not_of("0123456789") == std::string::npos) {
      auto a = std::make_unique<TEMSAnimationPredef>();
      a->AnimationId = static_cast<std::uint8_t>(Number("--animation", f[1], 255));
      c.Add(pos, std::move(a));
      continue;
    }
    const TBitmap strip = ReadPNG(f[1]);
    std::unique_ptr<TEMSAnimation> a;
    // The strip holds four square frames side by side, 4 x 16 = 64 or 4 x 8 = 32 pixels wide, and
    // its size alone selects the class.
    if (strip.GetWidth() == 64 && strip.GetHeight() == 16)
      a = std::make_unique<TEMSAnimationLarge>();
    else if (strip.GetWidth() == 32 && strip.GetHeight() == 8)
      a = std::make_unique<TEMSAnimationSmall>();
    else
      throw UsageError("--animation: " + f[1] + " must be a strip of four frames, 64x16 or 32x8 pixels");
    a->ImportFromImage(strip);
    c.Add(pos, std::move(a));
  }
  for (const std::string& v : o.Picture) {
    const auto f = Fields("--picture", v, 2);
    const TBitmap image = ReadPNG(f[1]);
    std::unique_ptr<TEMSPicture> p;
    // The two fixed sizes get their own object kinds; any other size, 16x32 for example, becomes a
    // variable picture.
    if (image.GetWidth() == 16 && image.GetHeight() == 16)
      p = std::make_unique<TEMSPictureSmall>();
    else if (image.GetWidth() == 32 && image.GetHeight() == 32)
      p = std::make_unique<TEMSPictureLarge>();
    else
      p = std::make_unique<TEMSPictureVariable>();
    p->SetImage(image);
    c.Add(static_cast<std::size_t>(Number("--picture", f[0], end)), std::move(p));
  }
  for (const std::string& v : o.IMelody) {
    const auto f = Fields("--imelody", v, 2);
    auto s = std::make_unique<TEMSSoundUserDef>();
    // Only the library's complaint about the melody text is reworded here. A file that cannot be
    // opened raises a runtime_error in ReadFileText and keeps its own message.
    try {
      s->GetRecords().SetData(ReadFileText(f[1]));
    } catch (const EGSMError& e) {
      throw std::runtime_error("--imelody: " + f[1] + " is not an iMelody text (BEGIN:IMELODY ... END:IMELODY): " +
                               e.what());
    }
    c.Add(static_cast<std::size_t>(Number("--imelody", f[0], end)), std::move(s));
  }
  return c;
}

// Writes the fields common to all kinds, then those of the first class that matches. A new class
// derived from one tested here has to be tested before its base, or it would get the base's
// fields. An object that matches none keeps just the common ones.
Json EMSItemToJson(const TEMSItem& item) {
  const TEMSObject& o = *item.Object;
  Json j;
  j["kind"] = KindOf(o);
  j["iei"] = o.GetIEI();
  // A negative result means the object has no position to show, so the key is left out;
  // DescribeEMSJson tests for it before printing.
  if (MessagePositionOf(o) >= 0) j["position"] = item.Position;
  const std::string ied = o.Encode();
  j["size"] = ied.size();
  if (const auto* f = dynamic_cast<const TEMSTextFormat*>(&o)) {
    j["length"] = item.Length;
    j["alignment"] = f->GetAlignment();
    j["font_size"] = f->GetSize();
    j["bold"] = f->GetBold();
    j["italic"] = f->GetItalic();
    j["underlined"] = f->GetUnderlined();
    j["strikethrough"] = f->GetStrikeThrough();
    j["foreground"] = f->GetForegroundColor();
    j["background"] = f->GetBackgroundColor();
  } else if (const auto* s = dynamic_cast<const TEMSSoundPredef*>(&o)) {
    j["id"] = s->SoundId;
  } else if (const auto* a = dynamic_cast<const TEMSAnimationPredef*>(&o)) {
    j["id"] = a->AnimationId;
  } else if (const auto* u = dynamic_cast<const TEMSSoundUserDef*>(&o)) {
    j["imelody"] = u->GetRecords().GetData();
  } else if (const auto* p = dynamic_cast<const TEMSPicture*>(&o)) {
    j["width"] = p->GetWidth();
    j["height"] = p->GetHeight();
  } else if (const auto* n = dynamic_cast<const TEMSAnimation*>(&o)) {
    j["width"] = n->GetWidth();
    j["height"] = n->GetHeight();
    j["frames"] = TEMSAnimation::kFrames;
  } else if (const auto* up = dynamic_cast<const TEMSUserPrompt*>(&o)) {
    j["objects"] = up->ObjectCount;
  } else if (const auto* x = dynamic_cast<const TEMSXObject*>(&o)) {
    j["reference"] = x->Reference;
    j["type"] = x->Kind;
    j["control"] = x->Attrib;
    j["length"] = x->DataLength;
    // Raw octets are written as hexadecimal, since a JSON string must be valid Unicode text.
    j["data"] = Bin2Hex(x->Data);
  } else if (const auto* r = dynamic_cast<const TEMSXObjectReused*>(&o)) {
    j["reference"] = r->Reference;
  } else if (const auto* d = dynamic_cast<const TEMSObjectDistributionIndicator*>(&o)) {
    j["elements"] = d->IECount;
    j["attributes"] = d->DistAttrib;
  } else if (const auto* w = dynamic_cast<const TEMSWVGObject*>(&o)) {
    j["data"] = Bin2Hex(w->Data);
  } else if (const auto* k = dynamic_cast<const TEMSUnknown*>(&o)) {
    j["data"] = Bin2Hex(k->Data);
  }
  return j;
}

namespace {

// Works from the JSON form, so a message already converted can be printed without its objects. A
// picture reads like "large picture at 4, N octets, 32x32".
std::string DescribeEMSJson(const Json& j) {
  std::ostringstream s;
  s << j["kind"].get<std::string>();
  if (j.contains("position")) s << " at " << j["position"];
  s << ", " << j["size"] << " octets";
  if (j.contains("width")) s << ", " << j["width"] << "x" << j["height"];
  if (j.contains("id")) s << ", id " << j["id"];
  // The identifier is tested and not the "length" key, because extended objects have that key too
  // and there it is the length of their data. The style keys exist only for text formats.
  if (j["iei"] == 0x0A) {
    s << ", " << j["length"] << " characters";
    for (const char* style : {"bold", "italic", "underlined", "strikethrough"})
      if (j[style].get<bool>()) s << ", " << style;
    // Colours are mentioned as soon as one of the two codes is not 0.
    if (j["foreground"] != 0 || j["background"] != 0)
      s << ", colours " << j["foreground"] << " on " << j["background"];
  }
  return s.str();
}

}  // namespace

std::string DescribeEMSItem(const TEMSItem& item) { return DescribeEMSJson(EMSItemToJson(item)); }

// Prints what AddEMSObjects stored under "ems" or "ems_error", and nothing for a message with
// neither key.
void PrintEMSObjects(std::ostream& out, const Json& message) {
  if (message.contains("ems"))
    for (const Json& o : message["ems"]) out << "  " << DescribeEMSJson(o) << "\n";
  if (message.contains("ems_error")) out << "  EMS objects unreadable: " << message["ems_error"].get<std::string>() << "\n";
}

// Leaves the message unchanged when no part has a user data header, and also when the headers hold
// no EMS objects, as with plain concatenation.
void AddEMSObjects(Json& message, const std::vector<const TSMS2*>& parts) {
  bool any = false;
  for (const TSMS2* p : parts) any = any || p->HasUDH();
  if (!any) return;
  try {
    const TEMSContent content = ReadEMSContent(parts);
    // The list is built aside and stored only when complete, so an object that fails to convert
    // leaves no partial "ems" behind.
    Json objects = Json::array();
    for (const TEMSItem& item : content.Items) objects.push_back(EMSItemToJson(item));
    if (!objects.empty()) message["ems"] = objects;
  } catch (const std::exception& e) {
    // The error becomes a field of the message, so one with broken EMS content can still be shown
    // with its other fields.
    message["ems_error"] = e.what();
  }
}

TBitmap ReadPNG(const std::string& path) {
  int w = 0, h = 0, n = 0;
  // The final 4 asks for RGBA whatever the file contains, which the pixel arithmetic below relies
  // on; n receives the file's own channel count and is not used. The buffer must be released with
  // stbi_image_free.
  stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!pixels) throw std::runtime_error("cannot read the picture " + path + ": " + stbi_failure_reason());
  TBitmap b;
  try {
    b.SetSize(w, h);
  } catch (...) {
    // Nothing owns the buffer, so it is freed by hand before the exception goes on.
    stbi_image_free(pixels);
    throw;
  }
  b.SetMonochrome(true);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const stbi_uc* p = pixels + (static_cast<std::size_t>(y) * w + x) * 4;
      // The weights add up to 1000, so the result stays within 0 to 255. Pure red gives 255 * 299
      // / 1000 = 76 and turns black; pure green gives 149 and turns white.
      const int luminance = (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000;
      // A pixel less than half opaque becomes white whatever its colour, so a transparent
      // background does not turn black.
      b.SetPixel(x, y, p[3] >= 128 && luminance < 128 ? clBlack : clWhite);
    }
  stbi_image_free(pixels);
  return b;
}

// Writes one grey byte per pixel: black becomes 0 and every other colour 255.
void WritePNG(const std::string& path, const TBitmap& image) {
  const int w = image.GetWidth(), h = image.GetHeight();
  std::vector<unsigned char> grey(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      grey[static_cast<std::size_t>(y) * w + x] = image.GetPixel(x, y) == clBlack ? 0 : 255;
  // The last argument is the row stride, which equals w because rows follow each other without
  // padding. An image without pixels is reported as a failed write.
  if (w == 0 || h == 0 || !stbi_write_png(path.c_str(), w, h, 1, grey.data(), w))
    throw std::runtime_error("cannot write " + path);
}

namespace {

struct TDecodeOptions {
  std::vector<std::string> PDUs;
  std::string Direction = "in";
  std::string PNGDir;
  bool Json = false;
  bool NoSCA = false;
};

void RunDecode(const TDecodeOptions& o) {
  // owned keeps the messages alive while parts lends plain pointers to ReadEMSContent. Moving a
  // unique_ptr does not move its object, so the pointers taken before the move stay valid.
  std::vector<std::unique_ptr<TSMS2>> owned;
  std::vector<const TSMS2*> parts;
  const bool in = o.Direction == "in";
  for (std::size_t i = 0; i < o.PDUs.size(); ++i) {
    std::unique_ptr<TSMS2> sms = TSMS2::CreateSMS(o.NoSCA ? &NoSCALink() : nullptr, o.PDUs[i], in ? sdFromNetwork : sdToNetwork);
    // A PDU can parse as another message type, so the result is checked against the direction. The
    // error counts PDUs from 1, as the user typed them.
    const bool right = in ? dynamic_cast<TSMSDeliver*>(sms.get()) != nullptr : dynamic_cast<TSMSSubmit*>(sms.get()) != nullptr;
    if (!right)
      GSMError("PDU " + std::to_string(i + 1) + " is not an " + (in ? "SMS-DELIVER" : "SMS-SUBMIT"));
    parts.push_back(sms.get());
    owned.push_back(std::move(sms));
  }
  const TEMSContent content = ReadEMSContent(parts);
  // Comes after the parts have been read, so input that cannot be decoded leaves no new directory
  // behind.
  if (!o.PNGDir.empty()) std::filesystem::create_directories(o.PNGDir);
  Json objects = Json::array();
  int n = 0;
  for (const TEMSItem& item : content.Items) {
    // Counts every object, not only those with an image, so a picture that is third in the list is
    // written as object-3.png.
    ++n;
    Json j = EMSItemToJson(item);
    if (!o.PNGDir.empty()) {
      TBitmap image;
      bool has = true;
      if (const auto* p = dynamic_cast<const TEMSPicture*>(item.Object.get()))
        image.Assign(p->GetImage());
      else if (const auto* a = dynamic_cast<const TEMSAnimation*>(item.Object.get()))
        a->ExportToImage(image);
      else
        has = false;
      // Objects without an image get no "png" key, and the text output below looks for that key.
      if (has) {
        const std::string path = (std::filesystem::path(o.PNGDir) / ("object-" + std::to_string(n) + ".png")).string();
        WritePNG(path, image);
        j["png"] = path;
      }
    }
    objects.push_back(j);
  }
  Json out;
  out["text"] = WideToUTF8(content.Text);
  out["parts"] = parts.size();
  out["objects"] = objects;
  if (o.Json) {
    std::cout << out.dump() << "\n";
    return;
  }
  std::cout << "text: " << out["text"].get<std::string>() << "\n";
  std::cout << "parts: " << parts.size() << ", objects: " << content.Items.size() << "\n";
  n = 0;
  // objects was filled from the same items in the same order, one entry each, so n finds the entry
  // that belongs to the item.
  for (const TEMSItem& item : content.Items) {
    std::cout << "  " << DescribeEMSItem(item);
    if (objects[n].contains("png")) std::cout << " -> " << objects[n]["png"].get<std::string>();
    std::cout << "\n";
    ++n;
  }
}

}  // namespace

Json ReadJsonFile(const std::string& path) { return ParseJsonText(ReadFileText(path)); }

std::vector<std::unique_ptr<TSMSSubmit>> EMSSubmitsOf(const TEMSEncodeOptions& o) {
  // Checked before the content is built, so a missing number is reported before any picture or
  // melody file is read.
  if (o.To.empty()) throw UsageError("the destination number (to) is missing");
  return CreateEMSSubmits(o.To, EMSContentOf(o), o.Reference);
}

// A non-empty `to` replaces the destination in the JSON; an empty one leaves it, and then the JSON
// must supply it.
std::vector<std::unique_ptr<TSMSSubmit>> EMSSubmitsOfJson(const Json& j, const std::string& to) {
  // A bad field of the input is bad input, not a usage error.
  try {
    TEMSEncodeOptions o = EMSOptionsFromJson(j);
    if (!to.empty()) o.To = to;
    return EMSSubmitsOf(o);
  } catch (const UsageError& e) {
    GSMError(e.what());
  }
}

void AddEMSCommands(CLI::App& app) {
  CLI::App& ems = SubcommandGroup(app, "ems", "EMS content: formatting, sounds, pictures and animations in messages");

  // CLI11 keeps references to these fields and fills them while parsing, after this function has
  // returned. The callback's copy of the shared_ptr keeps them alive until then.
  auto d = std::make_shared<TDecodeOptions>();
  CLI::App* decode = ems.add_subcommand(
      "decode", "Print the text and EMS objects of one message's parts (PDUs in any order)");
  decode->add_option("PDU", d->PDUs, "the parts as hexadecimal text")->required();
  decode->add_option("--direction", d->Direction, "in: SMS-DELIVERs from the service centre; out: our SMS-SUBMITs")
      ->check(CLI::IsMember({"in", "out"}));
  decode->add_option("--png", d->PNGDir, "write each picture and animation (frames side by side) as a PNG there");
  decode->add_flag("--json", d->Json, "print one JSON object");
  decode->add_flag("--no-sca", d->NoSCA, "the PDUs have no service centre field");
  decode->callback([d] { RunDecode(*d); });

  struct TEncode {
    TEMSEncodeOptions Options;
    bool NoSCA = false;
    bool Json = false;
  };
  auto e = std::make_shared<TEncode>();
  CLI::App* encode = ems.add_subcommand(
      "encode", "Print the SMS-SUBMIT PDUs of a text with EMS objects (or of a JSON object of the same fields on "
                "standard input); positions count characters of the whole text");
  encode->add_option("--to", e->Options.To, "destination number");
  encode->add_option("--text", e->Options.Text, "the text (UTF-8)");
  encode->add_option("--bold", e->Options.Bold, "A:B: bold for B characters from position A");
  encode->add_option("--italic", e->Options.Italic, "A:B: italic for B characters from position A");
  encode->add_option("--color", e->Options.Color, "A:B:FG:BG: colour codes 0-15 for B characters from A");
  encode->add_option("--sound", e->Options.Sound, "POS:ID: a predefined sound");
  encode->add_option("--animation", e->Options.Animation,
                     "POS:ID: a predefined animation; POS:FILE.png: four frames side by side (64x16 or 32x8)");
  encode->add_option("--picture", e->Options.Picture, "POS:FILE.png: a picture (16x16, 32x32 or any size)");
  encode->add_option("--imelody", e->Options.IMelody, "POS:FILE: a user-defined sound, an iMelody text");
  encode->add_option("--reference", e->Options.Reference, "concatenation reference (0-65535; default: a fresh one)")
      ->check(CLI::Range(0, 0xFFFF));
  encode->add_flag("--no-sca", e->NoSCA, "write no service centre field");
  encode->add_flag("--json", e->Json, "print one JSON object");
  encode->callback([e] {
    // Without --to and --text the message is read as JSON from standard input. Either one selects
    // the options instead, so --text without --to ends in the error about the missing destination.
    const TEMSEncodeOptions& o = e->Options;
    auto submits =
        o.To.empty() && o.Text.empty()
            ? EMSSubmitsOfJson(
                  ReadJsonInput(std::cin), "")
            : EMSSubmitsOf(o);
    Json parts = Json::array();
    for (auto& s : submits) {
      // The link decides whether the PDU has a service centre field. It is set twice per message
      // because the length leaves that field out even when the printed PDU includes it.
      s->GSM = e->NoSCA ? &NoSCALink() : nullptr;
      Json part;
      part["pdu"] = s->GetPDU();
      s->GSM = &NoSCALink();  // AT+CMGS counts the octets after the service centre field
      part["length"] = s->EncodePDU().size();
      parts.push_back(part);
    }
    if (e->Json) {
      std::cout << Json{{"parts", parts}}.dump() << "\n";
      return;
    }
    for (const auto& part : parts) std::cout << part["pdu"].get<std::string>() << "\n";
  });
}

}  // namespace smskit::tool
