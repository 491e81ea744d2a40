// The schema reader: the classes, keys and references of a schema text or file, the faults a
// bad one is rejected with, and the data namespace made from a schema.
#include <gtest/gtest.h>

#include <string>

#include "hostkit.h"
#include "suitehelpers.h"

namespace {

using namespace NQORHVX20;

// Passed wherever a call takes an options map; the tests here set no option.
const PropertyMap kNoOptions;

// A schema on one line: "Class(Key,...)[Property->Class,...]" per class, "; " between them.
std::string Describe(const TSchema& schema) {
  std::string text;
  for (const TSchemaClass& cls : schema.classes) {
    // Empty text marks the first class. Every class adds at least its brackets, so from the second
    // class on the separator is written.
    if (!text.empty()) text += "; ";
    text += cls.name + "(";
    for (std::size_t i = 0; i < cls.keys.size(); ++i) text += (i ? "," : "") + cls.keys[i];
    text += ")";
    // A class without references gets no square brackets, so an empty reference list and a missing
    // one describe alike. The case with unknown members relies on this and expects plain "A(K)".
    if (cls.references.empty()) continue;
    text += "[";
    for (std::size_t i = 0; i < cls.references.size(); ++i) {
      text += (i ? "," : "") + cls.references[i].property + "->" + cls.references[i].targetClass;
    }
    text += "]";
  }
  return text;
}

using hvxkit::FailureOf;

// Each text is parsed and flattened by Describe, so one string comparison covers the names, the
// keys, the references and the order of all three.
TEST(ParseSchema, ReadsClassesKeysAndReferencesInFileOrder) {
  struct TCase {
    // Names the case in the trace; the JSON that is parsed stands in text.
    const char* input;
    const char* text;
    const char* schema;
  };
  const TCase cases[] = {
      {"the shape the plug-in ships",
       R"({"classes":[{"name":"Log","keys":["Name","CreationClassName"]},
                      {"name":"Rec","keys":["RecordID","LogName"]},
                      {"name":"InLog","keys":["R","L"],
                       "references":[{"property":"R","class":"Rec"},{"property":"L","class":"Log"}]}]})",
       "Log(Name,CreationClassName); Rec(RecordID,LogName); InLog(R,L)[R->Rec,L->Log]"},
      {"file order, not byte order",
       R"({"classes":[{"name":"Zeta","keys":["b","A"]},{"name":"Alpha","keys":[]}]})",
       "Zeta(b,A); Alpha()"},
      {"a reference to a class listed after its association",
       R"({"classes":[{"name":"A","keys":["P"],"references":[{"property":"P","class":"B"}]},
                      {"name":"B","keys":["K"]}]})",
       "A(P)[P->B]; B(K)"},
      {"a reference to its own class",
       R"({"classes":[{"name":"A","keys":["P"],"references":[{"property":"P","class":"A"}]}]})",
       "A(P)[P->A]"},
      {"unknown members, an empty reference list and white space",
       " \n{\"version\":2,\"classes\":[{\"name\":\"A\",\"doc\":\"x\",\"keys\":[\"K\"],"
       "\"references\":[]}]}\n",
       "A(K)"},
      {"no classes at all", R"({"classes":[]})", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.input);
    // Declared outside the assertion because the macro runs its statement in a block of its own,
    // and the parsed schema is needed after it.
    TSchema schema;
    ASSERT_NO_THROW(schema = ParseSchema(c.text));
    EXPECT_EQ(Describe(schema), c.schema);
  }
}

// A message is checked in two parts, the origin at its start and the fault somewhere in it. The
// faults that give a place use indexes counted from zero, so classes[1] is the second class of the
// text.
TEST(ParseSchema, RejectsBadTextsWithTheOriginAndWhereTheFaultIs) {
  struct TCase {
    const char* input;
    // A std::string, unlike the other two members, as ParseSchema is handed the bytes of each bad
    // text, among them an empty one and one that is not valid UTF-8.
    std::string text;
    const char* fault;
  };
  const TCase cases[] = {
      {"empty text", "", ": invalid JSON: "},
      {"cut short", R"({"classes":[)", ": invalid JSON: "},
      {"trailing text", R"({"classes":[]} x)", ": invalid JSON: "},
      {"invalid UTF-8", "{\"classes\":[{\"name\":\"\xff\",\"keys\":[]}]}", ": invalid JSON: "},
      {"an array at the top", "[]", R"(: no "classes" array)"},
      {"no classes member", R"({"class":[]})", R"(: no "classes" array)"},
      {"classes not an array", R"({"classes":{"name":"A"}})", R"(: no "classes" array)"},
      {"a class that is no object", R"({"classes":["A"]})", ": classes[0]: not an object"},
      {"no name", R"({"classes":[{"keys":[]}]})", R"(: classes[0]: no "name")"},
      {"an empty name", R"({"classes":[{"name":"","keys":[]}]})",
       R"(: classes[0]: "name" is not a non-empty string)"},
      {"a name that is no string", R"({"classes":[{"name":7,"keys":[]}]})",
       R"(: classes[0]: "name" is not a non-empty string)"},
      {"no keys", R"({"classes":[{"name":"A"}]})", R"(: classes[0]: no "keys" array)"},
      {"keys a string", R"({"classes":[{"name":"A","keys":"K"}]})",
       R"(: classes[0]: "keys" is not an array of non-empty strings)"},
      {"a key that is no string", R"({"classes":[{"name":"A","keys":["K",1]}]})",
       R"(: classes[0]: "keys" is not an array of non-empty strings)"},
      {"an empty key", R"({"classes":[{"name":"A","keys":[""]}]})",
       R"(: classes[0]: "keys" is not an array of non-empty strings)"},
      {"references not an array",
       R"({"classes":[{"name":"A","keys":[]},{"name":"B","keys":[],"references":{}}]})",
       R"(: classes[1]: "references" is not an array)"},
      {"a reference that is no object",
       R"({"classes":[{"name":"A","keys":["P"],"references":["A"]}]})",
       ": classes[0].references[0]: not an object"},
      {"a reference without its class",
       R"({"classes":[{"name":"A","keys":["P"],"references":[{"property":"P"}]}]})",
       R"(: classes[0].references[0]: no "class")"},
      {"a reference without its property",
       R"({"classes":[{"name":"A","keys":["P"],"references":[{"class":"A"}]}]})",
       R"(: classes[0].references[0]: no "property")"},
      {"a reference to a class the schema does not list",
       R"({"classes":[{"name":"A","keys":[]},
                      {"name":"B","keys":["P"],"references":[{"property":"P","class":"a"}]}]})",
       ": classes[1]: reference P names class a, which the schema does not list"},
      {"a class listed twice",
       R"({"classes":[{"name":"A","keys":["K"]},{"name":"B","keys":[]},{"name":"A","keys":[]}]})",
       ": classes[2]: class A is listed twice"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.input);
    // The second argument is the origin, the words that a message puts before the fault.
    // LoadSchemaFile's messages carry "schema file" and the path in that place.
    const std::string message = FailureOf([&] { ParseSchema(c.text, "the origin"); });
    // With a start position of 0, rfind can match at the very beginning or not at all, which makes
    // this a prefix test.
    EXPECT_EQ(message.rfind("the origin: ", 0), 0u) << message;
    // A substring search, because the invalid JSON cases state just the start of the message and
    // leave the detail after it open. Each fault begins with the colon that also ends the origin:
    // "the origin: classes[0]: not an object" meets both checks and shares that colon.
    EXPECT_NE(message.find(c.fault), std::string::npos) << message;
  }
}

// Pins the shipped schema to the letter. A class, key or reference that is added, renamed or moved
// in that file must be changed here too, including the order of the keys.
TEST(LoadSchemaFile, ReadsTheFileThePluginShips) {
  EXPECT_EQ(Describe(LoadSchemaFile(hvxkit::SchemaPath())),
            "QORXA_LinuxMessageLog(CreationClassName,Name); "
            "QORXA_LinuxEventLogRecord(CreationClassName,LogCreationClassName,LogName,RecordID); "
            "QORXA_RecordInEventLog(LogRecord,MessageLog)"
            "[LogRecord->QORXA_LinuxEventLogRecord,MessageLog->QORXA_LinuxMessageLog]");
}

// Two forms of message are told apart: "cannot read schema file" with a reason when the path gives
// no text, and "schema file" with the parser's fault when the text was read but is bad. Whole
// messages are compared.
TEST(LoadSchemaFile, NamesTheFileItCannotUse) {
  hvxkit::TTempTree tree;
  tree.MakeDir("dir");
  // A plain blocking open of a FIFO for reading waits for a writer, so a loader that opened it
  // that way would hang this test instead of failing it.
  tree.MakeFifo("fifo");
  // Valid JSON whose class has no keys, so reading succeeds and the fault comes from the schema
  // check.
  tree.Write("bad.json", R"({"classes":[{"name":"A"}]})");
  struct TCase {
    std::string path;
    std::string message;
  };
  const TCase cases[] = {
      {tree.Abs("missing.json"),
       "cannot read schema file " + tree.Abs("missing.json") + ": No such file or directory"},
      {tree.Abs("dir"), "cannot read schema file " + tree.Abs("dir") + ": not a regular file"},
      // Refused without blocking, though no writer ever opens it.
      {tree.Abs("fifo"), "cannot read schema file " + tree.Abs("fifo") + ": not a regular file"},
      {tree.Abs("bad.json"),
       "schema file " + tree.Abs("bad.json") + R"(: classes[0]: no "keys" array)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FailureOf([&] { LoadSchemaFile(c.path); }), c.message);
  }
}

TEST(DataNamespace, HoldsTheSchemasClassesAndBuildsPathsFromTheirKeys) {
  // The keys are listed as Serial, Bay, against the alphabet, so that the path built below shows
  // which order it follows. Note has no keys at all.
  const TSchema schema = ParseSchema(R"({"classes":[{"name":"Disk","keys":["Serial","Bay"]},
                                                    {"name":"Note","keys":[]}]})");
  // Set up before the namespace is made, so that a host call made during the creation would be
  // recorded and fail the check on Calls.
  hvxkit::THostKit kit;
  const std::shared_ptr<TMemoryNamespace> nameSpace = CreateDataNamespace(schema);
  EXPECT_TRUE(kit.Calls().empty()) << "the fault sweep counts every observed call";

  EXPECT_EQ(nameSpace->GetName(), "root/cimv2");
  auto disk = nameSpace->GetClass("Disk", kNoOptions)->CreateInstance(kNoOptions);
  // Model is a property but no key of the schema, so it must not turn up in the path.
  disk->SetPropertyValue("Model", TCIMValue("m"), kNoOptions);
  disk->SetPropertyValue("Serial", TCIMValue(R"(x"y)"), kNoOptions);
  disk->SetPropertyValue("Bay", TCIMValue("2"), kNoOptions);
  // Bay comes before Serial although both the schema and the calls above have Serial first: the
  // path orders the keys by name. The quote inside x"y is escaped with a backslash.
  EXPECT_EQ(disk->GetReference(kNoOptions).ToString(), R"(root/cimv2:Disk.Bay="2",Serial="x\"y")");
  auto note = nameSpace->GetClass("Note", kNoOptions)->CreateInstance(kNoOptions);
  note->SetPropertyValue("Text", TCIMValue("t"), kNoOptions);
  // Without keys the path ends at the class name, with no dot after it, even though the instance
  // has a property set.
  EXPECT_EQ(note->GetReference(kNoOptions).ToString(), "root/cimv2:Note");

  // Only the schema's classes: the host core serves none of its own.
  EXPECT_THROW(nameSpace->GetClass("QORXA_LinuxMessageLog", kNoOptions), THVXException);
  // An empty schema still gives a namespace, but one in which even Disk, known to the namespace
  // above, is not found.
  EXPECT_THROW(CreateDataNamespace(TSchema{})->GetClass("Disk", kNoOptions), THVXException);
}

}  // namespace
