#include "storage/xml_dictionary.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "dictionary/token_dictionary.h"
#include "message/full/token_counts.h"
#include "message/message_reading.h"
#include "platform/output_sink.h"
#include "storage/com_error_report.h"
#include "storage/count_text.h"
#include "storage/xml_document_service.h"
#include "text/text_helpers.h"

namespace brenwick {
namespace {

// Entries whose two counts sum to less are too rare to load.
constexpr int64_t MinimumLoadedCount = 3;
// Tokens of this many bytes or fewer are neither saved nor loaded.
constexpr size_t MaximumSkippedLength = 2;

// Speed device 29 (bench/SPEED_DEVICES.md): -s TRAIN XML 68.9M -> 66.4M instructions.
// The load's progress: a dot for every entry read. A call to the console for
// each dot would cost more than reading its entry, so dots wait in a run and
// go out together. Whatever else is printed through this sink goes out after
// the dots before it: the text is as if each dot had gone out at once.
class ProgressDots final : public OutputSink {
 public:
  explicit ProgressDots(OutputSink& out) : out_(out) {}
  ProgressDots(const ProgressDots&) = delete;
  ProgressDots& operator=(const ProgressDots&) = delete;
  ~ProgressDots() override {
    // Also on the way out of a failed load, before its report is printed.
    try {
      Flush();
    } catch (...) {
    }
  }

  void Dot() {
    if (++pending_ == RunLength) Flush();
  }
  void PrintText(std::string_view text) override {
    Flush();
    out_.PrintText(text);
  }

 private:
  static constexpr size_t RunLength = 64;
  static constexpr std::string_view Run =
      "................................................................";
  static_assert(Run.size() == RunLength);

  void Flush() {
    if (pending_ == 0) return;
    const size_t count = std::exchange(pending_, 0);
    out_.PrintText(Run.substr(0, count));
  }

  OutputSink& out_;
  size_t pending_ = 0;
};

// Reads the count attribute name of an element; false when it has none.
bool ReadCount(const DomElementReader& element, std::string_view name, int32_t& count) {
  std::string value;
  if (!element.Attribute(name, value)) return false;
  count = CountFromText(value.c_str());
  return true;
}

// AppendDomElement with its attributes given as a list.
DomNode AppendReported(const DomDocument& document, const DomNode& parent, const char* name,
                       std::span<const DomAttributeText> attributes, const char* text,
                       OutputSink& out) {
  try {
    return document.AppendElement(
        parent, name, attributes,
        text != nullptr ? std::optional<std::string_view>(text) : std::nullopt);
  } catch (const DomError& error) {
    PrintComErrorReport(error, out);
  } catch (...) {
    out.PrintText("Unknown error!");
  }
  return DomNode();
}

// Steps 4 to 7 of a save, on a document that has its root: the header, the
// entries, the file. Returns 1 when the file was written.
int WriteDictionary(TokenDictionary& dictionary, const DomDocument& document, const DomNode& root,
                    OutputSink& out) {
  char ham[CountDigitsSize];
  char spam[CountDigitsSize];
  CountToText(dictionary.hamMessages, ham);
  CountToText(dictionary.spamMessages, spam);
  // The mark of the full reading goes last, so that a header of the
  // specified reading is the bytes it always was.
  const DomAttributeText header[] = {{"W", ham}, {"B", spam}, {ReadingAttribute, FullReadingValue}};
  const size_t headerAttributes = dictionary.reading == MessageReading::Full ? 3 : 2;
  AppendReported(document, root, "ENTRIES", std::span(header, headerAttributes), nullptr, out);
  const DomNode entries = document.SelectSingleNode("//ELEMENTS//ENTRIES");
  // Without the header (its failure already reported) every entry would fail
  // in turn, and the file would be unreadable: leave the old one.
  if (!entries) return 0;
  for (int32_t slot = 0; slot < dictionary.slotsUsed; ++slot) {
    const TokenEntry& entry = dictionary.entries[static_cast<size_t>(slot)];
    if (entry.inUse == 0 || entry.text == nullptr ||
        std::strlen(entry.text) <= MaximumSkippedLength) {
      continue;
    }
    CountToText(entry.hamCount, ham);
    CountToText(entry.spamCount, spam);
    AppendDomElement(document, entries, "E", "W", ham, "B", spam, entry.text, out);
  }
  document.Save(dictionary.path);
  return 1;
}

// Steps 5 to 8 of a load, on a loaded document. Returns 1 when every entry was read.
int ReadDictionary(TokenDictionary& dictionary, const DomDocument& document, XmlEntries entries,
                   OutputSink& out) {
  int32_t ham = 0;
  int32_t spam = 0;
  bool headerRead = false;
  std::string reading;
  document.ReadSelected("//ELEMENTS/ENTRIES", [&](const DomElementReader& header) {
    headerRead = ReadCount(header, "W", ham) && ReadCount(header, "B", spam);
    header.Attribute(ReadingAttribute, reading);
    return false;  // the first header only
  });
  if (!headerRead) {
    out.PrintText("Error: no ENTRIES element with W and B attributes below an ELEMENTS element.\n");
    out.Print("Loading Dictionary Failed. (%ld)\n", static_cast<long>(dictionary.slotsUsed));
    return 0;
  }
  dictionary.hamMessages = ham;
  dictionary.spamMessages = spam;
  dictionary.reading =
      reading == FullReadingValue ? MessageReading::Full : MessageReading::Specified;

  // The full reading makes tokens of up to FullTokenMaxBytes, which a load
  // of its dictionary reads whole: cut to the specified reading's 30 bytes,
  // long tokens would merge into one another.
  const size_t tokenLimit = dictionary.reading == MessageReading::Full
                                ? FullTokenMaxBytes
                                : static_cast<size_t>(LoadedTokenSize - 1);
  long index = 0;
  bool entriesRead = true;
  ProgressDots progress(out);
  document.ReadSelected("//ELEMENTS/ENTRIES//E", [&](const DomElementReader& element) {
    ++index;
    if (!ReadCount(element, "B", spam) || !ReadCount(element, "W", ham)) {
      progress.Print("\nError: entry %ld has no W or B attribute.\n", index);
      progress.Print("Loading Dictionary Failed. (%ld)\n", static_cast<long>(dictionary.slotsUsed));
      entriesRead = false;
      return false;
    }
    // Summed wide: two large counts must not wrap into a small sum.
    if (entries == XmlEntries::LeaveOutRare &&
        static_cast<int64_t>(ham) + spam < MinimumLoadedCount) {
      return true;
    }
    char token[FullTokenMaxBytes + 1];
    // The element's text, cut to the buffer; entries nested in one another
    // are not read to their ends.
    const std::string text = element.TextPrefix(tokenLimit);
    const size_t kept = std::min(text.size(), tokenLimit);
    std::memcpy(token, text.data(), kept);
    token[kept] = '\0';
    const size_t tokenLength = std::strlen(token);
    if (tokenLength <= MaximumSkippedLength) return true;
    AddLoadedEntry(dictionary, token, static_cast<int32_t>(tokenLength), ham, spam, progress);
    progress.Dot();
    return true;
  });
  if (!entriesRead) return 0;
  progress.Print("\nLoading Dictionary Completed. (%ld)\n",
                 static_cast<long>(dictionary.slotsUsed));
  return 1;
}

}  // namespace

DomNode CreateRootElement(const DomDocument& document, OutputSink& out) {
  DomNode root;
  try {
    root = document.CreateNode(DomElementNode, "ELEMENTS", "");
  } catch (...) {
    return DomNode();
  }
  try {
    document.AppendChild(root);
  } catch (const DomError& error) {
    PrintComErrorReport(error, out);
    return DomNode();
  }
  return root;
}

DomNode AppendDomElement(const DomDocument& document, const DomNode& parent, const char* name,
                         const char* firstName, const char* firstValue, const char* secondName,
                         const char* secondValue, const char* text, OutputSink& out) {
  DomAttributeText attributes[2];
  size_t count = 0;
  for (const auto& [attributeName, value] :
       {std::pair{firstName, firstValue}, std::pair{secondName, secondValue}}) {
    if (attributeName != nullptr) attributes[count++] = {attributeName, value ? value : ""};
  }
  return AppendReported(document, parent, name, std::span(attributes, count), text, out);
}

int SaveXmlDictionary(TokenDictionary& dictionary, const XmlDocumentService& service,
                      OutputSink& out) {
  const DomDocument document = CreateDomDocument(service, XmlLibraryFailureText, out);
  const DomNode root = document ? CreateRootElement(document, out) : DomNode();
  if (!document || !root) {
    out.PrintText("XML Lib error or COM not Init\n");
    return 0;
  }
  try {
    return WriteDictionary(dictionary, document, root, out);
  } catch (const DomError& error) {
    PrintComErrorReport(error, out);
  } catch (...) {
    out.PrintText("Unknown error!");
  }
  return 0;
}

int LoadXmlDictionary(TokenDictionary& dictionary, const XmlDocumentService& service,
                      OutputSink& out, XmlEntries entries) {
  out.PrintText("Loading Dictionary..\n");
  // The document lives for this load only.
  const DomDocument document = CreateDomDocument(service, XmlLibraryFailureText, out);
  dictionary.grouping = WordGrouping{1, 0};
  int result = 0;
  if (LoadDomDocument(document, dictionary.path, out)) {
    try {
      result = ReadDictionary(dictionary, document, entries, out);
    } catch (const DomError& error) {
      PrintComErrorReport(error, out);
    } catch (...) {
      out.PrintText("Error: Unknown Error\n");
    }
  }
  return result;
}

}  // namespace brenwick
