// TBMG::RetrieveItem on arbitrary parameters (the input split at TABs): it fills every field from
// its parameter or raises only the date-time conversion error, and never reads past the list.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "smskit/bmg/bmg_client.h"
#include "smskit/platform/exceptions.h"
#include "smskit/util/aux_str.h"

using namespace smskit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TBMGClient client;  // one component: its thread is started once
  const std::string text(reinterpret_cast<const char*>(data), size);
  TBMGParams params;
  std::size_t start = 0;
  for (std::size_t tab = text.find('\t'); tab != std::string::npos; tab = text.find('\t', start)) {
    params.push_back(text.substr(start, tab - start));
    start = tab + 1;
  }
  params.push_back(text.substr(start));
  TRetrieveItem item;
  try {
    client.RetrieveItem(params, item);
  } catch (const EConvertError&) {
    return 0;
  }
  FUZZ_CHECK(item.OA == params[0]);
  FUZZ_CHECK(params.size() > 1 ? item.DA == params[1] : item.DA.empty());
  FUZZ_CHECK(item.Binary == (params.size() > 4 && params[4] == "1"));
  if (item.Binary) FUZZ_CHECK(item.Text == AuxStr::Hex2Bin(params[2]));
  if (params.size() <= 6) FUZZ_CHECK(item.Param6 == 0);
  return 0;
}
