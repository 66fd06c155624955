/*
 * Holds the constant table of simulated modem models, looks a model up by name and turns its
 * peculiarities into help lines. A default-constructed TModemDialect is the common baseline: a
 * table row names only its departures from it, and DescribeQuirks finds the same departures by
 * comparing against a fresh one. A changed default in the struct therefore changes both the
 * behaviour of the rows that omit the field and the help text. The lookups hand out references and
 * pointers into the one static table, which is not modified after it is built.
 */
#include "sim/modem/dialects.h"

#include "sim/modem/at_params.h"

namespace smskit {

namespace {

// The T260 announces stored status reports itself (by +CDS with storage and index) and has no
// direct report delivery, so its <ds> list lacks 1.
constexpr const char* kT260Cnmi = "(0-2),(0-3),(0,2),(0,2),(0,1)";

// Designated initializers must follow the order in which TModemDialect declares its fields, so a
// new entry has to keep that order. An omitted field takes the struct's default: the A1 row names
// no storages and so gets "SM,ME" with "SM" as the default storage.
const std::vector<TModemDialect> kDialects = {
    {.Name = "A1", .Manufacturer = "SIEMENS", .Model = "A1", .Revision = "06", .Serial = "350012000000011",
     .Text = false, .CheckCmgsLength = false, .SiemensPowerOff = true},
    {.Name = "M1", .Manufacturer = "SIEMENS", .Model = "M1", .Revision = "04", .Serial = "350012000000029",
     .Text = false, .ScaInPdu = false, .CheckCmgsLength = false},
    {.Name = "M20", .Manufacturer = "SIEMENS", .Model = "M20", .Revision = "REVISION 04.010",
     .Serial = "350012000000037", .SiemensPowerOff = true},
    {.Name = "GM12", .Manufacturer = "ERICSSON", .Model = "GM12", .Revision = "R3A007", .Serial = "520012000000045",
     .Text = false, .ListNeedsStatus = true, .Storages = "ME,SM", .DefaultStorage = "ME"},
    {.Name = "Nokia6210", .Manufacturer = "Nokia Mobile Phones", .Model = "Nokia 6210", .Revision = "V 05.27",
     .Serial = "449012000000052"},
    {.Name = "Nokia6650", .Manufacturer = "Nokia", .Model = "Nokia 6650",
     .Revision = "Nokia 6650\nNHM-1\n03-09-22\nV 5.22", .Serial = "351012000000060",
     .Gprs = gprsService, .UssdCoding = simUssdUcs2, .Storages = "SM,ME,MT", .DefaultStorage = "MT",
     .SmCapacity = 10},
    {.Name = "Nokia9110", .Manufacturer = "Nokia Mobile Phones", .Model = "Nokia 9110", .Revision = "V 04.48",
     .Serial = "449012000000078", .Pdu = false, .ScaInPdu = false, .CheckCmgsLength = false},
    {.Name = "M35", .Manufacturer = "SIEMENS", .Model = "M35", .Revision = "REVISION 11.00",
     .Serial = "350012000000086", .SiemensPowerOff = true},
    {.Name = "S25", .Manufacturer = "SIEMENS", .Model = "S25", .Revision = "REVISION 21.00",
     .Serial = "350012000000094", .SiemensPowerOff = true},
    {.Name = "T260", .Manufacturer = "Motorola", .Model = "T260", .Revision = "R4411", .Serial = "350012000000102",
     .Text = false, .Creg = false, .CsqIndication = true, .PrefixedIds = true, .StoredReportAsCds = true,
     .Gprs = gprsService, .UssdCoding = simUssdUcs2, .CnmiRanges = kT260Cnmi},
    {.Name = "WaveCom", .Manufacturer = "WAVECOM MODEM", .Model = "900P", .Revision = "441_09gm.2C 2026416 070301",
     .Serial = "330012000000110", .Text = false, .ScaInPdu = false, .Wind = true, .EmptyListIsError = true,
     .TakesScaField = true, .UssdCoding = simUssdPacked},
    {.Name = "TC35", .Manufacturer = "SIEMENS", .Model = "TC35", .Revision = "REVISION 03.02",
     .Serial = "350012000000128", .SiemensPowerOff = true, .Gprs = gprsNoService},
    {.Name = "Fasttrack", .Manufacturer = "WAVECOM MODEM", .Model = "MULTIBAND  900E  1800",
     .Revision = "641b09gg.Q2406B 1266500 012206", .Serial = "330012000000136", .Wind = true,
     .ListNeedsStatus = true, .EmptyListIsError = true, .CpinWithoutOk = true, .Gprs = gprsService,
     .UssdCoding = simUssdPacked},
};

// How each yes/no field reads in a help text when it differs from a plain device.
struct TQuirkText {
  // A pointer to member lets one loop compare every listed field. It fits bool fields only, so
  // DescribeQuirks handles the enums, strings and capacities by hand.
  bool TModemDialect::*Field;
  const char* Text;
  bool OfPduMode = false;  // says nothing of a model without PDU mode
};
// The help lines come out in this order. Each text describes the value opposite to the default, so
// flipping a default in TModemDialect would make its text false. A yes/no field without a row here
// goes unmentioned in the help.
constexpr TQuirkText kQuirkTexts[] = {
    {&TModemDialect::Pdu, "no PDU mode: text mode only"},
    {&TModemDialect::Text, "no text mode: PDU mode only"},
    {&TModemDialect::ScaInPdu, "PDUs carry no service-centre field, in both directions", true},
    {&TModemDialect::CheckCmgsLength, "AT+CMGS takes any length: the PDU's own length counts", true},
    {&TModemDialect::Creg, "no AT+CREG"},
    {&TModemDialect::CsqIndication, "announces registration changes by an unsolicited +CSQ line"},
    {&TModemDialect::Wind, "AT+WIND, and +WIND: 3 / +WIND: 4 after the PIN"},
    {&TModemDialect::SiemensPowerOff, "AT^SMSO switches it off"},
    {&TModemDialect::ListNeedsStatus, "AT+CMGL without a status answers ERROR"},
    {&TModemDialect::EmptyListIsError, "an AT+CMGL that finds nothing answers +CMS ERROR: 321"},
    {&TModemDialect::PrefixedIds, "identification answers carry their prefix (+CGMI: \"...\")"},
    {&TModemDialect::StoredReportAsCds, "a stored status report is announced as +CDS: <mem>,<index>"},
    {&TModemDialect::CpinWithoutOk, "the AT+CPIN? answer ends after its +CPIN: line, without OK"},
    {&TModemDialect::TakesScaField,
     "AT+CMGS and AT+CMGW also take a PDU that starts with a service-centre field (the length tells)", true},
};

}  // namespace

const std::vector<TModemDialect>& ModemDialects() { return kDialects; }

// The result points into the static table: the caller must not delete it and may keep it.
const TModemDialect* FindModemDialect(std::string_view name) {
  for (const TModemDialect& d : kDialects)
    if (simat::EqualsNoCase(d.Name, name)) return &d;
  return nullptr;
}

// The yes/no fields come first, then GPRS, the client hint, storages, capacities and the +CNMI
// ranges. A dialect equal to the plain one gives an empty list.
std::vector<std::string> DescribeQuirks(const TModemDialect& dialect) {
  const TModemDialect plain;
  std::vector<std::string> out;
  // Nokia9110 differs in Pdu, ScaInPdu and CheckCmgsLength, but the last two rows are marked
  // OfPduMode and its Pdu is false, so it gets only the "no PDU mode" line.
  for (const TQuirkText& q : kQuirkTexts)
    if (dialect.*q.Field != plain.*q.Field && (dialect.Pdu || !q.OfPduMode)) out.push_back(q.Text);
  if (dialect.Gprs == gprsNoService)
    out.push_back("no GPRS: AT+CGREG and AT+CGATT are known, but it never attaches (AT+CGATT=1: +CME ERROR: 107)");
  if (dialect.Gprs == gprsService) out.push_back("GPRS: AT+CGREG and AT+CGATT");
  // Applies to M1 and WaveCom, but not to Nokia9110, which has no PDUs to hand to a client.
  if (dialect.Pdu && !dialect.ScaInPdu)
    out.push_back("standard clients that expect GSM 07.05's <pdu> (service-centre field first) need another model");
  // The fields are C strings, so one side is wrapped in string_view to compare the characters; a
  // bare != would compare addresses.
  if (std::string_view(dialect.Storages) != plain.Storages ||
      std::string_view(dialect.DefaultStorage) != plain.DefaultStorage)
    out.push_back(std::string("storages ") + dialect.Storages + ", " + dialect.DefaultStorage + " by default");
  // Both capacities are printed even when one differs: Nokia6650 gives "SM holds 10 messages, ME
  // 50".
  if (dialect.SmCapacity != plain.SmCapacity || dialect.MeCapacity != plain.MeCapacity)
    out.push_back("SM holds " + std::to_string(dialect.SmCapacity) + " messages, ME " +
                  std::to_string(dialect.MeCapacity));
  if (std::string_view(dialect.CnmiRanges) != plain.CnmiRanges)
    out.push_back(std::string("AT+CNMI=? answers ") + dialect.CnmiRanges);
  return out;
}

}  // namespace smskit
