/*
 * Looks a phone up in the driver catalogue and fills the host's record along the way. It checks
 * the root, finds the vendor and product among the "phonelist" elements by their "%04x"
 * identifiers, then reads the "debug" and "identify" elements and the driver texts under
 * "modulelist"/"module". Each missing step returns 0, and any field written before that step keeps
 * its value. LookUpDriverInCatalogueFile loads the encoded catalogue file beside the library and
 * passes the document in.
 */
#include "drivers/driver_lookup.h"

#include <cstdio>
#include <string>

#include "boundary/host_text.h"
#include "boundary/module_directory.h"
#include "common/xml_search.h"
#include "encoding/encoded_xml_file.h"
#include "platform/platform.h"

namespace kiv::drivers {

namespace {

// Identifiers are written as "%04x": lower case, at least four digits.
std::string IdentifierText(std::uint32_t id) {
  char text[16];
  // For example, 0x1a becomes "001a" and 0x12345 becomes "12345". The 16-byte buffer holds the
  // eight digits of any 32-bit value.
  std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(id));
  return text;
}

bool RootIsCatalogue(const TiXmlElement* root) {
  // The root must carry this name, and its first attribute must be "version" (in any case) with a
  // value that VersionIsOne accepts. A root whose first attribute is any other attribute fails.
  if (!xml::NameIs(root, "divurur")) return false;
  const TiXmlAttribute* first = root->FirstAttribute();
  return first != nullptr && xml::EqualsIgnoringAsciiCase(first->Name(), "version") &&
         xml::VersionIsOne(first->Value());
}

const TiXmlElement* FindById(const TiXmlElement* first, std::uint32_t id) {
  // A null first candidate gives null without searching, and the "id" text must equal
  // IdentifierText(id) exactly.
  return first ? xml::FindElementByAttribute(first, "id", IdentifierText(id)) : nullptr;
}

}  // namespace

int LookUpDriver(const TiXmlDocument& catalogue, DriverXmlInfo& record) {
  const TiXmlElement* root = catalogue.FirstChildElement();
  if (!RootIsCatalogue(root)) return 0;
  const TiXmlElement* vendors = xml::NamedFirstChild(xml::NamedFirstChild(root, "phonelist"), "vendor");
  const TiXmlElement* vendor = FindById(vendors, record.vendorId);
  const TiXmlElement* product = FindById(xml::NamedFirstChild(vendor, "product"), record.productId);
  const TiXmlElement* debug = xml::NamedFirstChild(product, "debug");
  if (debug == nullptr) return 0;

  auto module_flag = xml::AttributeText(debug, "module");
  if (!module_flag) return 0;
  // "true" in any case gives 1, and any other value gives 0. The field is set even if a later step
  // returns 0.
  record.debugModule = xml::EqualsIgnoringAsciiCase(*module_flag, "true") ? 1 : 0;

  const TiXmlElement* identify = xml::NamedNextSibling(debug, "identify");
  auto identify_type = xml::AttributeText(identify, "type");
  if (!identify_type) return 0;
  // "productstring" in any case gives 2, and any other present value gives 1.
  record.identifyType = xml::EqualsIgnoringAsciiCase(*identify_type, "productstring") ? 2 : 1;

  const TiXmlElement* module = xml::NamedFirstChild(xml::NamedNextSibling(identify, "modulelist"), "module");
  if (module == nullptr) return 0;

  // The driver texts are looked up from the module's first child element.
  const TiXmlElement* first = module->FirstChildElement();
  const struct {
    const char* name;
    KivWChar* field;
    std::size_t capacity;
  } drivers[] = {
      {"win732driver", record.win732driver, std::size(record.win732driver)},
      {"win764driver", record.win764driver, std::size(record.win764driver)},
      {"xp32driver", record.xp32driver, std::size(record.xp32driver)},
      {"xp64driver", record.xp64driver, std::size(record.xp64driver)},
  };
  for (const auto& driver : drivers) {
    // A driver text that is absent leaves its field as it was.
    if (auto text = xml::ElementText(first, driver.name)) {
      boundary::CopyToHostField(driver.field, driver.capacity,
                                platform::AnsiToWide(*text, platform::CodePage::kThreadAnsi));
    }
  }
  // This returns 1 once "module" is reached, even if no driver text was found.
  return 1;
}

int LookUpDriverInCatalogueFile(DriverXmlInfo& record) {
  // An empty module directory returns 0 before any path is built.
  if (boundary::ModuleDirectory()[0] == 0) return 0;
  auto path = boundary::DataFilePath(KIV_WTEXT("UbrConfig.dat"));
  if (!path) return 0;
  // The file holds encoded text, which LoadEncodedXmlFile decodes and parses before the lookup.
  auto catalogue = encoding::LoadEncodedXmlFile(path->data());
  return catalogue ? LookUpDriver(*catalogue, record) : 0;
}

}  // namespace kiv::drivers
