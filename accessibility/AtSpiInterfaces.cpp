/*
 * Describes, as constant data, which D-Bus interfaces, methods and properties a request may name
 * and what types they carry, and looks entries up by name. A caller finds the interface first,
 * then passes it to the method or property lookup and compares the request's signature with the
 * entry's text. CompleteTypes cuts such a text into one piece per argument, which introspection
 * data needs. The tables are constants of static storage, so the pointers and spans handed out
 * stay valid while the program runs.
 */
#include "AtSpiInterfaces.h"

#include <algorithm>

namespace quenlith::atspi {

namespace {

// The signatures are at-spi2-core's (its interface definitions, 2.46); the methods and
// properties are those Qt's bridge answers for (6.4, probed over the bus). Left out on
// purpose: Value's SetCurrentValue method, which Qt's bridge reads as the property setter and
// takes its value from a third argument that the method does not have, and the property
// getters that Qt also answers as methods (GetName, GetChildCount...), which AT-SPI does not
// define.

constexpr Method AccessibleMethods[] = {
    {"GetChildAtIndex", "i", "(so)"},    {"GetChildren", "", "a(so)"}, {"GetIndexInParent", "", "i"},
    {"GetRelationSet", "", "a(ua(so))"}, {"GetRole", "", "u"},         {"GetRoleName", "", "s"},
    {"GetLocalizedRoleName", "", "s"},   {"GetState", "", "au"},       {"GetAttributes", "", "a{ss}"},
    {"GetApplication", "", "(so)"},      {"GetInterfaces", "", "as"},
};
// The last field is Writable: where it is false, RequestGuard answers a Set with a read-only error
// before looking at the value's type.
constexpr Property AccessibleProperties[] = {
    {"Name", "s", false},       {"Description", "s", false}, {"Parent", "(so)", false},
    {"ChildCount", "i", false}, {"Locale", "s", false},      {"AccessibleId", "s", false},
};

constexpr Method ApplicationMethods[] = {{"GetLocale", "u", "s"}};
// Id is the writable one here, so a Set of it passes the guard if the variant holds an i.
constexpr Property ApplicationProperties[] = {
    {"ToolkitName", "s", false}, {"Version", "s", false}, {"AtspiVersion", "s", false}, {"Id", "i", true}};

// Brackets matter in the results: GetExtents returns one structure, "(iiii)", while GetPosition
// returns two separate integers, "ii".
constexpr Method ComponentMethods[] = {
    {"Contains", "iiu", "b"},      {"GetAccessibleAtPoint", "iiu", "(so)"},
    {"GetExtents", "u", "(iiii)"}, {"GetPosition", "u", "ii"},
    {"GetSize", "", "ii"},         {"GetLayer", "", "u"},
    {"GetMDIZOrder", "", "n"},     {"GrabFocus", "", "b"},
    {"GetAlpha", "", "d"},         {"SetExtents", "iiiiu", "b"},
    {"SetPosition", "iiu", "b"},   {"SetSize", "ii", "b"},
};

constexpr Method ActionMethods[] = {
    {"GetDescription", "i", "s"}, {"GetName", "i", "s"},  {"GetKeyBinding", "i", "s"},
    {"GetActions", "", "a(sss)"}, {"DoAction", "i", "b"},
};
constexpr Property ActionProperties[] = {{"NActions", "i", false}};

// With no method table beside it, a value is changed through Properties.Set on CurrentValue. The
// type must match exactly: a variant holding i instead of d is refused.
constexpr Property ValueProperties[] = {
    {"MinimumValue", "d", false}, {"MaximumValue", "d", false}, {"MinimumIncrement", "d", false},
    {"CurrentValue", "d", true},  {"Text", "s", false},
};

// GetAttributes takes an offset here but nothing in the Accessible table; the two don't clash
// because methods are looked up within one interface.
constexpr Method TextMethods[] = {
    {"GetText", "ii", "s"},
    {"SetCaretOffset", "i", "b"},
    {"GetTextBeforeOffset", "iu", "sii"},
    {"GetTextAtOffset", "iu", "sii"},
    {"GetTextAfterOffset", "iu", "sii"},
    {"GetCharacterAtOffset", "i", "i"},
    {"GetAttributeValue", "is", "s"},
    {"GetAttributes", "i", "a{ss}ii"},
    {"GetDefaultAttributes", "", "a{ss}"},
    {"GetCharacterExtents", "iu", "iiii"},
    {"GetOffsetAtPoint", "iiu", "i"},
    {"GetNSelections", "", "i"},
    {"GetSelection", "i", "ii"},
    {"AddSelection", "ii", "b"},
    {"RemoveSelection", "i", "b"},
    {"SetSelection", "iii", "b"},
    {"GetRangeExtents", "iiu", "iiii"},
    {"GetBoundedRanges", "iiiiuuu", "a(iisv)"},
    {"GetAttributeRun", "ib", "a{ss}ii"},
    {"GetDefaultAttributeSet", "", "a{ss}"},
};
constexpr Property TextProperties[] = {{"CharacterCount", "i", false}, {"CaretOffset", "i", false}};

// An empty result, as for CopyText, means a reply without values, and introspection then lists no
// out argument.
constexpr Method EditableTextMethods[] = {
    {"SetTextContents", "s", "b"}, {"InsertText", "isi", "b"}, {"CopyText", "ii", ""},
    {"CutText", "ii", "b"},        {"DeleteText", "ii", "b"},  {"PasteText", "i", "b"},
};

constexpr Method TableMethods[] = {
    {"GetAccessibleAt", "ii", "(so)"},   {"GetIndexAt", "ii", "i"},
    {"GetRowAtIndex", "i", "i"},         {"GetColumnAtIndex", "i", "i"},
    {"GetRowDescription", "i", "s"},     {"GetColumnDescription", "i", "s"},
    {"GetRowExtentAt", "ii", "i"},       {"GetColumnExtentAt", "ii", "i"},
    {"GetRowHeader", "i", "(so)"},       {"GetColumnHeader", "i", "(so)"},
    {"GetSelectedRows", "", "ai"},       {"GetSelectedColumns", "", "ai"},
    {"IsRowSelected", "i", "b"},         {"IsColumnSelected", "i", "b"},
    {"IsSelected", "ii", "b"},           {"AddRowSelection", "i", "b"},
    {"AddColumnSelection", "i", "b"},    {"RemoveRowSelection", "i", "b"},
    {"RemoveColumnSelection", "i", "b"}, {"GetRowColumnExtentsAtIndex", "i", "biiiib"},
};
constexpr Property TableProperties[] = {
    {"NRows", "i", false},      {"NColumns", "i", false},      {"Caption", "(so)", false},
    {"Summary", "(so)", false}, {"NSelectedRows", "i", false}, {"NSelectedColumns", "i", false},
};

constexpr Method TableCellMethods[] = {{"GetRowColumnSpan", "", "biiii"}};
constexpr Property TableCellProperties[] = {
    {"ColumnSpan", "i", false}, {"Position", "(ii)", false}, {"RowSpan", "i", false}, {"Table", "(so)", false}};

// HandleProperties indexes the arguments by position without counting them, relying on these input
// signatures having matched first: two for Get, three for Set, one for GetAll.
constexpr Method PropertiesMethods[] = {{"Get", "ss", "v"}, {"Set", "ssv", ""}, {"GetAll", "s", "a{sv}"}};
constexpr Method IntrospectableMethods[] = {{"Introspect", "", "s"}};

// An interface missing here is refused by the guard even if the bridge implements it. The order is
// also the order in which introspection lists the interfaces.
constexpr Interface All[] = {
    {AccessibleInterface, AccessibleMethods, AccessibleProperties},
    {"org.a11y.atspi.Application", ApplicationMethods, ApplicationProperties},
    {"org.a11y.atspi.Component", ComponentMethods, {}},
    {"org.a11y.atspi.Action", ActionMethods, ActionProperties},
    {"org.a11y.atspi.Value", {}, ValueProperties},
    {"org.a11y.atspi.Text", TextMethods, TextProperties},
    {"org.a11y.atspi.EditableText", EditableTextMethods, {}},
    {"org.a11y.atspi.Table", TableMethods, TableProperties},
    {"org.a11y.atspi.TableCell", TableCellMethods, TableCellProperties},
    {PropertiesInterface, PropertiesMethods, {}},
    {IntrospectableInterface, IntrospectableMethods, {}},
};

// Linear search by exact, case-sensitive name. The first match wins, so names must be unique
// within a table; null means no entry has the name.
template <typename T>
const T* Named(std::span<const T> entries, std::string_view name) {
  const auto Found = std::find_if(entries.begin(), entries.end(), [&](const T& e) { return e.Name == name; });
  return Found == entries.end() ? nullptr : &*Found;
}

// The length of the complete type at the front of `s`, 0 if there is none.
std::size_t CompleteTypeLength(std::string_view s) {
  // Also ends the recursion for a lone "a", whose element type is missing.
  if (s.empty()) return 0;
  switch (s.front()) {
    case 'a': {
      const std::size_t Element = CompleteTypeLength(s.substr(1));
      // An array is its "a" plus exactly one complete type: "a(so)" gives 1 + 4 = 5.
      return Element ? 1 + Element : 0;
    }
    case '(':
    case '{': {
      const char Close = s.front() == '(' ? ')' : '}';
      // Starts past the opening bracket and steps over whole members, so nested brackets are
      // consumed by the recursion. For "(so)" it goes 1, 2, 3, finds the closing bracket and
      // returns 4.
      std::size_t At = 1;
      while (At < s.size() && s[At] != Close) {
        const std::size_t Member = CompleteTypeLength(s.substr(At));
        // A wrong closing bracket, as in "(s}", ends up here and fails the whole type.
        if (!Member) return 0;
        At += Member;
      }
      // Running off the end means the bracket was never closed, as in "(so".
      return At < s.size() ? At + 1 : 0;
    }
    case ')':
    case '}':
      return 0;
    default:
      return 1;
  }
}

}  // namespace

std::span<const Interface> Interfaces() { return All; }

// The template argument is spelled out because it can't be deduced from a plain array; the two
// lookups below pass spans, where it can.
const Interface* FindInterface(std::string_view name) { return Named<Interface>(All, name); }
const Method* FindMethod(const Interface& interface, std::string_view name) { return Named(interface.Methods, name); }
const Property* FindProperty(const Interface& interface, std::string_view name) {
  return Named(interface.Properties, name);
}

// Splits "sii" into "s", "i", "i", but keeps "a(ua(so))" as one piece. The pieces are views into
// the caller's text, which must outlive them.
std::vector<std::string_view> CompleteTypes(std::string_view signature) {
  std::vector<std::string_view> Types;
  while (!signature.empty()) {
    const std::size_t Length = CompleteTypeLength(signature);
    // A malformed signature discards the pieces already found, so the result is empty, just as for
    // an empty signature. Past this check the length is at least 1, so the loop always advances.
    if (!Length) return {};
    Types.push_back(signature.substr(0, Length));
    signature.remove_prefix(Length);
  }
  return Types;
}

}  // namespace quenlith::atspi
