// The factory table of the EMS elements, one class per identifier from 0x0A to 0x1A, and the
// element reader that needs the extended object. They live apart from ems.cpp so that the base
// header and the object headers need not include each other.
#include <array>

#include "smskit/xsms/ems.h"
#include "smskit/xsms/ems_extended.h"
#include "smskit/xsms/ems_objects.h"

namespace smskit {

namespace {

struct TEMSClass {
  std::uint8_t IEI;
  std::unique_ptr<TEMSObject> (*Create)();
  bool (*IsInstance)(const TEMSObject&);
};

template <class T>
constexpr TEMSClass Entry(std::uint8_t iei) {
  return {
      .IEI = iei,
      .Create = [] { return std::unique_ptr<TEMSObject>(std::make_unique<T>()); },
      .IsInstance = [](const TEMSObject& o) { return dynamic_cast<const T*>(&o) != nullptr; },
  };
}

constexpr std::array kEMSClasses{
    Entry<TEMSTextFormat>(0x0A),
    Entry<TEMSSoundPredef>(0x0B),
    Entry<TEMSSoundUserDef>(0x0C),
    Entry<TEMSAnimationPredef>(0x0D),
    Entry<TEMSAnimationLarge>(0x0E),
    Entry<TEMSAnimationSmall>(0x0F),
    Entry<TEMSPictureLarge>(0x10),
    Entry<TEMSPictureSmall>(0x11),
    Entry<TEMSPictureVariable>(0x12),
    Entry<TEMSUserPrompt>(0x13),
    Entry<TEMSXObject>(0x14),
    Entry<TEMSXObjectReused>(0x15),
    Entry<TEMSCompressionControl>(0x16),
    Entry<TEMSObjectDistributionIndicator>(0x17),
    Entry<TEMSWVGObjectStandard>(0x18),
    Entry<TEMSWVGObjectCharSize>(0x19),
    Entry<TEMSXObjectDataRequest>(0x1A),
};

}  // namespace

std::uint8_t TEMSObject::GetIEI() const {
  for (const TEMSClass& c : kEMSClasses)
    if (c.IsInstance(*this)) return c.IEI;
  return 0;
}

std::unique_ptr<TEMSObject> TEMSObject::CreateFromIEI(std::uint8_t iei) {
  if (iei < kEMSFirstIEI || iei > kEMSLastIEI) return nullptr;
  for (const TEMSClass& c : kEMSClasses)
    if (c.IEI == iei) return c.Create();
  return nullptr;
}

std::unique_ptr<TEMSObject> TEMSElementReader::Read(std::uint8_t iei, std::string_view ied) {
  std::unique_ptr<TEMSObject> object = TEMSObject::CreateFromIEI(iei);
  if (!object) return nullptr;
  if (auto* x = dynamic_cast<TEMSXObject*>(object.get())) {
    x->HeaderFlag = remaining_ <= 0;
    x->SetIED(ied);
    if (x->HeaderFlag) remaining_ = x->DataLength;
    remaining_ -= static_cast<long>(x->Data.size());
  } else {
    object->SetIED(ied);
  }
  return object;
}

}  // namespace smskit
