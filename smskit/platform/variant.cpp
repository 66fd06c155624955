/*
 * Converts a variant to text, a number or a Boolean and gives checked access to array elements.
 * The text and number conversions use std::visit with a local visitor that has one overload per
 * kind; AsBoolean handles text words and Booleans itself and leaves the rest to AsDouble. Array
 * access goes through GetArray, which holds the check of the kind. Failures are raised as
 * EVariantError.
 */
#include "smskit/platform/variant.h"

#include <cmath>
#include <cstdlib>

#include "smskit/platform/exceptions.h"
#include "smskit/platform/format.h"
#include "smskit/platform/sysutils.h"

namespace smskit {

namespace {

// Being noreturn, it can end a visitor overload that has no value to return.
[[noreturn]] void NotConvertible(const char* to) {
  throw EVariantError(Format("Could not convert variant to %s", to));
}

}  // namespace

std::string TVariant::AsString() const {
  struct {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(std::int64_t v) const { return IntToStr(v); }
    // Fifteen significant digits hide binary rounding noise, so 0.1 + 0.2 gives "0.3"; a double
    // that needs more digits does not survive the round trip through text.
    std::string operator()(double v) const { return Format("%.15g", v); }
    std::string operator()(bool v) const { return v ? "True" : "False"; }
    std::string operator()(const std::string& v) const { return v; }
    std::string operator()(const TArray&) const { NotConvertible("a string"); }
  } visitor;
  return std::visit(visitor, value_);
}

std::int64_t TVariant::AsInteger() const {
  struct {
    std::int64_t operator()(std::monostate) const { return 0; }
    std::int64_t operator()(std::int64_t v) const { return v; }
    std::int64_t operator()(double v) const {
      // The limit lies just below 2^63 (about 9.223e18), which keeps the cast in range. The
      // comparison is negated so that NaN, for which it is false, is refused too.
      if (!(std::fabs(v) < 9.2e18)) NotConvertible("an integer");
      // Ties go to the even neighbor in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
      return static_cast<std::int64_t>(std::nearbyint(v));
    }
    std::int64_t operator()(bool v) const { return v ? 1 : 0; }
    std::int64_t operator()(const std::string& v) const {
      std::int64_t r;
      if (!TryStrToInt64(v, r)) NotConvertible("an integer");
      return r;
    }
    std::int64_t operator()(const TArray&) const { NotConvertible("an integer"); }
  } visitor;
  return std::visit(visitor, value_);
}

double TVariant::AsDouble() const {
  struct {
    double operator()(std::monostate) const { return 0; }
    double operator()(std::int64_t v) const { return static_cast<double>(v); }
    double operator()(double v) const { return v; }
    double operator()(bool v) const { return v ? 1 : 0; }
    double operator()(const std::string& v) const {
      std::string t = Trim(v);
      char* end = nullptr;
      double r = std::strtod(t.c_str(), &end);
      // The whole trimmed text must be used up: for "12a" strtod stops at the "a" and the text is
      // refused. Empty text needs its own test, because there the end pointer equals the end of
      // the text.
      if (t.empty() || end != t.c_str() + t.size()) NotConvertible("a double");
      return r;
    }
    double operator()(const TArray&) const { NotConvertible("a double"); }
  } visitor;
  return std::visit(visitor, value_);
}

bool TVariant::AsBoolean() const {
  if (const auto* s = std::get_if<std::string>(&value_)) {
    if (SameText(*s, "True")) return true;
    if (SameText(*s, "False")) return false;
  }
  if (const auto* b = std::get_if<bool>(&value_)) return *b;
  // Null gives false here, an array raises, and other text must be a number: "0" is false, "0017"
  // is true.
  return AsDouble() != 0;
}

const TVariant::TArray& TVariant::GetArray() const {
  const auto* a = std::get_if<TArray>(&value_);
  if (a == nullptr) throw EVariantError("Variant is not an array");
  return *a;
}

int TVariant::GetHighBound() const { return static_cast<int>(GetArray().size()) - 1; }

const TVariant& TVariant::operator[](int index) const {
  const TArray& a = GetArray();
  if (index < 0 || index >= static_cast<int>(a.size()))
    throw EVariantError(Format("Variant array index out of bounds (%d)", index));
  return a[static_cast<std::size_t>(index)];
}

TVariant& TVariant::operator[](int index) {
  // Reuses the checks of the const overload; casting const away is valid because this object is
  // not const.
  return const_cast<TVariant&>(static_cast<const TVariant&>(*this)[index]);
}

TVariant VarArrayOf(std::initializer_list<TVariant> values) { return TVariant(TVariant::TArray(values)); }

TVariant VarArrayCreate(int count) {
  // A negative count is taken as 0, since converted to size_t it would ask for a huge array.
  return TVariant(TVariant::TArray(static_cast<std::size_t>(count < 0 ? 0 : count)));
}

bool VarIsNull(const TVariant& v) { return v.IsNull(); }
bool VarIsArray(const TVariant& v) { return v.IsArray(); }
int VarArrayHighBound(const TVariant& v) { return v.GetHighBound(); }

}  // namespace smskit
