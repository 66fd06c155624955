// A value of one of a few kinds: null, integer, floating point, Boolean, text, or an array of
// values (bounds 0..n-1). Lists of typed parameters travel as arrays; the null value stands
// for "no list".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

namespace smskit {

class TVariant {
 public:
  using TArray = std::vector<TVariant>;

  TVariant() = default;
  TVariant(int v) : value_(std::int64_t{v}) {}
  TVariant(std::int64_t v) : value_(v) {}
  TVariant(double v) : value_(v) {}
  TVariant(bool v) : value_(v) {}
  TVariant(const char* v) : value_(std::string(v)) {}
  TVariant(std::string v) : value_(std::move(v)) {}
  TVariant(TArray v) : value_(std::move(v)) {}

  bool IsNull() const { return value_.index() == 0; }
  bool IsInteger() const { return std::holds_alternative<std::int64_t>(value_); }
  bool IsDouble() const { return std::holds_alternative<double>(value_); }
  bool IsBoolean() const { return std::holds_alternative<bool>(value_); }
  bool IsString() const { return std::holds_alternative<std::string>(value_); }
  bool IsArray() const { return std::holds_alternative<TArray>(value_); }

  // Conversions. Null is "" / 0 / false; text converts to a number as StrToInt and strtod read
  // it (EVariantError when it is not one); a Boolean is "True"/"False" and 1/0; a double converts
  // to an integer rounded to nearest; an array converts to nothing (EVariantError).
  std::string AsString() const;
  std::int64_t AsInteger() const;
  double AsDouble() const;
  bool AsBoolean() const;

  // Array access; EVariantError when this is not an array or the index is outside 0..high.
  int GetHighBound() const;  // -1 for an empty array
  int GetLowBound() const { return 0; }
  const TVariant& operator[](int index) const;
  TVariant& operator[](int index);
  const TArray& GetArray() const;

  bool operator==(const TVariant& other) const { return value_ == other.value_; }

 private:
  std::variant<std::monostate, std::int64_t, double, bool, std::string, TArray> value_;
};

// An array variant holding the given values.
TVariant VarArrayOf(std::initializer_list<TVariant> values);
// An array variant of n null values.
TVariant VarArrayCreate(int count);
bool VarIsNull(const TVariant& v);
bool VarIsArray(const TVariant& v);
// High bound of an array (-1 when empty); EVariantError for a value that is not an array.
int VarArrayHighBound(const TVariant& v);

}  // namespace smskit
