/*
 * Answers two host lookups against a parsed safety library document: a permission's description
 * found by its English name, and a package's rating found by its digest or else by its score
 * level. Texts move between the host's UTF-16 fields and the document through the calling thread's
 * ANSI code page, in both directions. Each lookup walks down from the document's first element
 * using the xml search helpers and returns 0 at the first piece that is missing. It writes only
 * the fields whose attributes it finds, so the rest of the record keeps whatever the host put
 * there.
 */
#include "safety/safety_lookups.h"

#include <string>

#include "boundary/host_text.h"
#include "common/xml_search.h"
#include "platform/platform.h"

namespace kiv::safety {

namespace {

using boundary::CopyToHostField;
using boundary::HostFieldText;
using platform::CodePage;

// The document's texts are in the calling thread's ANSI code page.
std::string ToDocumentText(WStringView text) { return platform::WideToAnsi(text, CodePage::kThreadAnsi); }
WString FromDocumentText(std::string_view text) { return platform::AnsiToWide(text, CodePage::kThreadAnsi); }

// The root must be named safetylibrary, and its first attribute, not just any attribute, must be
// version (case ignored) with a value that VersionIsOne accepts. A version attribute in second
// place fails the check.
bool RootIsSafetyLibrary(const TiXmlElement* root) {
  if (!xml::NameIs(root, "safetylibrary")) return false;
  const TiXmlAttribute* first = root->FirstAttribute();
  return first != nullptr && xml::EqualsIgnoringAsciiCase(first->Name(), "version") &&
         xml::VersionIsOne(first->Value());
}

// "rate" and "suggest" of a package entry or a level, copied also when empty.
template <typename Record>
void CopyRateAndSuggest(const TiXmlElement* found, Record& record) {
  if (auto rate = xml::AttributeText(found, "rate")) CopyToHostField(record.rate, FromDocumentText(*rate));
  if (auto suggest = xml::AttributeText(found, "suggest")) {
    CopyToHostField(record.suggest, FromDocumentText(*suggest));
  }
}

}  // namespace

int LookUpPermission(const TiXmlDocument& document, PermissionInfo& record) {
  // An empty name returns 0 before the document is touched.
  const WStringView enname = HostFieldText(record.enname);
  if (enname.empty()) return 0;
  const TiXmlElement* root = document.FirstChildElement();
  if (!RootIsSafetyLibrary(root)) return 0;
  const TiXmlElement* permissions = xml::NamedFirstChild(xml::NamedFirstChild(root, "apkpermissions"), "permissions");
  if (permissions == nullptr) return 0;
  // The host's name is converted to the document's code page before the search, so the comparison
  // is done on ANSI bytes.
  const TiXmlElement* item = xml::FindElementByAttribute(permissions, "enname", ToDocumentText(enname));
  if (item == nullptr) return 0;

  // Empty values leave the host's fields as they were.
  if (auto cnname = xml::AttributeText(item, "cnname"); cnname && !cnname->empty()) {
    CopyToHostField(record.cnname, FromDocumentText(*cnname));
  }
  if (auto scores = xml::AttributeText(item, "scores"); scores && !scores->empty()) {
    record.scores = xml::ReadInteger(*scores);
  }
  if (auto suggest = xml::AttributeText(item, "suggest"); suggest && !suggest->empty()) {
    CopyToHostField(record.suggest, FromDocumentText(*suggest));
  }
  // The result reads the field after the copies. A cnname the host filled in before the call
  // counts as success even when the item had none. An item whose cnname is empty, with an empty
  // host field, gives 0.
  return record.cnname[0] != 0 ? 1 : 0;
}

int LookUpRate(const TiXmlDocument& document, RateInfo& record) {
  const TiXmlElement* root = document.FirstChildElement();
  const TiXmlElement* lead = root ? root->FirstChildElement() : nullptr;
  if (lead == nullptr) return 0;
  // Both sections are searched among the siblings after the root's first child element. If either
  // is missing the lookup returns 0, even when a digest entry alone would have matched.
  const TiXmlElement* packages = xml::FollowingSiblingNamedExactly(lead, "apkmd5");
  const TiXmlElement* levels = xml::FollowingSiblingNamedExactly(lead, "safetylevel");
  if (packages == nullptr || levels == nullptr) return 0;

  const WStringView md5 = HostFieldText(record.md5);
  // The digest match is tried first. Finding an entry returns 1 without reading starlevel, so
  // starlevel keeps the host's value on this path.
  if (!md5.empty() && packages->FirstChildElement() != nullptr) {
    if (const TiXmlElement* entry =
            xml::FindElementByAttribute(packages->FirstChildElement(), "value", ToDocumentText(md5))) {
      CopyRateAndSuggest(entry, record);
      return 1;
    }
  }

  const TiXmlElement* level = xml::SelectByScoreRange(levels->FirstChildElement(), record.score);
  if (level == nullptr) return 0;
  CopyRateAndSuggest(level, record);
  // Only a level sets starlevel. A package entry never does.
  if (auto star = xml::AttributeText(level, "starlevel")) record.starlevel = xml::ReadInteger(*star);
  return 1;
}

}  // namespace kiv::safety
