// Finding switches such as -port=5 or /I:file among the program's command-line parameters.
//
// The parameters are read from /proc/self/cmdline on first use unless the program (or a test) sets
// them with SetCmdLineParams. Parameter 0 is the program itself and is never searched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace smskit::CmdLine {

// Search flags, combined with |.
inline constexpr std::uint16_t cmdCaseSensitive = 1;  // compare the switch name as it stands
inline constexpr std::uint16_t cmdUpperValue = 2;     // GetCmdString: value in upper case
inline constexpr std::uint16_t cmdLowerValue = 4;     // GetCmdString: value in lower case (unless 2)
inline constexpr std::uint16_t cmdContinue = 8;       // search on from WhereCmd instead of from 1
inline constexpr std::uint16_t cmdAsIs = 16;          // GetCmdString: value unchanged (2 and 4 ignored)

// Index of the parameter where the last search stopped: the one found, or one past the last.
extern std::int32_t WhereCmd;

// Replaces the parameters; index 0 is the program.
void SetCmdLineParams(int argc, const char* const* argv);
void SetCmdLineParams(std::vector<std::string> params);
// Drops parameters that were set, so that the next use reads the process's own again.
void UseProcessCmdLine();

// Number of parameters after the program, and parameter `index` (0 is the program; "" outside).
int ParamCount();
std::string ParamStr(int index);

// Searches the parameters from 1 (or from WhereCmd with cmdContinue) for a switch: a parameter
// beginning with "-" or "/" whose following characters begin with aName (so -port=5 matches PORT),
// compared in upper case unless cmdCaseSensitive. An empty aName finds the next plain argument
// instead. Leaves WhereCmd at the match, or one past the last parameter.
bool IsThereCmd(const std::string& aName, std::uint16_t Flags);

// Finds the switch as IsThereCmd does; when found, aValue receives the parameter without its first
// character and the name (the whole parameter for an empty aName), converted as the flags say.
// When not found, aValue is left as it is.
bool GetCmdString(const std::string& aName, std::uint16_t Flags, std::string& aValue);

}  // namespace smskit::CmdLine
