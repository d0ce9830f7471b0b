// The radio database's answers are read by a SOAP decoder that compares each attribute of an
// element with every attribute name it has met in the answer and builds an object for every
// element: an answer with one start tag of 40,000 attributes keeps the query thread busy for
// minutes, so does one of a thousand elements with 64 attribute names of their own each, and
// one of 400 arrays of 20,000 items takes a gigabyte, all well inside the byte limits of an
// answer, and so does one of 5,000 nested elements that each declare 60 namespaces, which the
// decoder searches for every tag, and one of 20,000 empty arrays that each declare 20,000 items,
// for which the decoder sets aside a place each before it reads any. A character reference to a
// negative number is read by the decoder as a "<" or a quote of markup. The guard reads every byte
// of an answer before the decoder does (from the network and from a cache file alike) and refuses
// an answer that no answer of the service resembles.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

struct soap;

// What one answer may hold beyond the decoder's own limits (web_service.h): the longest start
// tag (its name, attributes and brackets; the service's longest carry a few namespace
// declarations), the most attributes of one element, the most elements in all (the largest
// array's items with their fields, several times over; the items an array declares count as
// elements), the most attributes in all (about one type attribute an element), the most different
// attribute names and the most namespace declarations in scope at any element (the service
// declares a few on the envelope and one or two on a record: the decoder keeps a declaration
// until its element ends).
inline constexpr std::size_t kMaxAnswerStartTagBytes = 4096;
inline constexpr int kMaxAnswerAttributes = 64;
inline constexpr std::size_t kMaxAnswerTotalElements = 500000;
inline constexpr std::size_t kMaxAnswerTotalAttributes = 1000000;
inline constexpr std::size_t kMaxAnswerAttributeNames = 512;
inline constexpr int kMaxAnswerNamespaces = 32;
// The decoder keeps the first 1,023 bytes of an element's name and the first 2,047 of an
// attribute's and drops the rest, so that a longer name may be read as another: refused.
inline constexpr std::size_t kMaxAnswerElementNameBytes = 1023;
inline constexpr std::size_t kMaxAnswerAttributeNameBytes = 2047;
// The decoder reads an attribute's value into a buffer of this many bytes first, and doubles it
// whenever it is full: a character reference's bytes must fit whole before each end.
inline constexpr std::size_t kAnswerAttributeValueBufferBytes = 256;
// The decoder keeps every different attribute name it meets and walks them all several times for
// every element and once for every attribute it reads, the slower the more names it keeps: those
// walks, an element's counted as 8 attributes', may add up to no more than with 128 names in an
// answer of the most elements and attributes, and the names to no more than 512 (past those every
// walk is slower still). The service uses a dozen names (types, array types, references) and those
// of the prefixes it declares, one for each record where it gives each record a prefix of its own.
inline constexpr std::size_t kAnswerNamesAtTheMostElements = 128;
inline constexpr std::size_t kAnswerNameWalksOfAnElement = 8;
inline constexpr unsigned long long kMaxAnswerNameWalk =
    kAnswerNamesAtTheMostElements *
    (kAnswerNameWalksOfAnElement * kMaxAnswerTotalElements + kMaxAnswerTotalAttributes);

// A streaming reader of an answer's markup, in pieces of any size, that reads every tag where
// and as the decoder does (a context reading SOAP_C_UTFSTRING, as the guarded ones do). It reads
// well-formed XML only, as a reader that follows the standard does: bytes that are not UTF-8
// (overlong forms, surrogates, a lead byte without its continuation bytes), a character XML does
// not allow (NUL, the control characters but tab, line feed and carriage return, U+FFFE, U+FFFF)
// and a reference to one are refused. Where the decoder's own readers disagree about markup, or
// skip bytes that hold markup, the answer is refused as well, which no answer of the service
// meets: a comment, a CDATA section, a declaration or a processing instruction after the XML
// declaration, a "<" inside a tag, an attribute value without quotes, an attribute without a value
// (the decoder gives it the value its name had last), a name longer than the decoder keeps, a "&"
// in a tag outside its values, a character reference that is not one to a character or that would
// not fit whole in the decoder's buffer for a value, an entity XML does not declare, an array size
// that is not plain numbers. An element others refer to that is itself a reference to another is
// refused too: the decoder settles a chain of them after the answer's last byte, in time cubic in
// the chain. What a difference left between the two readings may cost, the
// decoder's own budget bounds (soap/decoding_budget.h).
class AnswerScanner {
public:
    // Reads the next bytes; false once the answer is refused (and from then on).
    bool Feed(const char* data, std::size_t length);
    // The answer's end: false once it is refused, as it is when it ends inside a character of
    // several bytes or inside a reference.
    bool Finish();
    // Back to the start of an answer.
    void Reset() { *this = AnswerScanner(); }
    bool Refused() const { return error_ != 0; }
    // Refuses the answer for what a later reading of it found (its references).
    void Refuse(int error, std::string reason);
    // The gSOAP error code of the refusal (SOAP_LENGTH for a long tag, SOAP_OCCURS for too many
    // attributes or elements and for a reference to a reference, SOAP_SYNTAX_ERROR for markup the
    // decoder reads otherwise), 0 while accepted.
    int Error() const { return error_; }
    // Why the answer was refused, as the operator reads it after "was refused: ".
    const std::string& Reason() const { return reason_; }

private:
    enum class State {
        Text,
        Open,           // after "<", where the decoder skips blanks
        Declaration,    // the XML declaration up to its first "?"
        DeclarationEnd, // from there to the next ">"
        EndTagName,
        EndTag, // after the end tag's name
        TagName,
        BeforeAttribute, // blanks after the name or a value
        AttributeName,
        AfterAttributeName, // blanks after an attribute's name
        AfterEquals,
        Value,
        EmptyElementEnd, // after "/": the decoder takes the next byte as the ">"
    };
    // The attributes whose values give the size of an array the decoder sets aside.
    enum class ArrayAttribute { None, Type, Size, Offset };
    void Step(unsigned char c);
    bool WellFormedByte(unsigned char c);
    void StepReference(unsigned char c);
    void EndReference(bool closed);
    void ElementNameByte();
    void EndAttributeName();
    void EndValue();
    void EndStartTag(bool content);
    void StartAttribute();
    void WalkNames(std::size_t times);
    State state_ = State::Text;
    char quote_ = 0;
    // A "&" in text or a value: the decoder takes up to 7 bytes, through ";", whatever they are.
    int referenceBytes_ = -1; // -1 outside a reference
    char reference_[8] = {};
    std::size_t valueBytes_ = 0; // of the value being read, as the decoder writes them
    // A UTF-8 character being read: its continuation bytes still to come, the range the next one
    // must fall in, and the code so far.
    int utf8Pending_ = 0;
    unsigned char utf8Low_ = 0x80;
    unsigned char utf8High_ = 0xBF;
    unsigned long utf8Code_ = 0;
    bool markupSeen_ = false; // a tag was read: an XML declaration may no longer come
    std::size_t tagBytes_ = 0;
    std::size_t elementNameBytes_ = 0; // of the tag's name, start or end tag
    int attributes_ = 0;
    std::size_t elements_ = 0; // with the items the arrays declare
    std::size_t totalAttributes_ = 0;
    // The declarations of every open element, outermost first, and their sum; the start tag's own.
    std::vector<unsigned char> scopes_;
    int namespacesInScope_ = 0;
    int tagNamespaces_ = 0;
    // The start tag names its element (an id) and refers to another's (an href, a ref).
    bool tagIdentified_ = false;
    bool tagRefers_ = false;
    std::string name_; // the attribute name being read
    ArrayAttribute arrayAttribute_ = ArrayAttribute::None;
    std::string value_; // the value of an array's size being read
    std::unordered_set<std::string> names_;
    unsigned long long nameWalk_ = 0; // the names the decoder walks through, all told
    int error_ = 0;
    std::string reason_;
};

// Puts the guard on a context (once; again does nothing): from then on every answer it
// receives is read by a fresh scanner before it is decoded, to its last byte, and a refused one
// fails with the scanner's error code. On a context with the decoder's budget
// (soap/decoding_budget.h), an answer the binding's calls receive is read whole first, its
// references are settled (answer_references.h) and the decoder reads the answer without them: one
// whose copies would take more than the budget's bytes is refused.
void GuardAnswers(struct soap* context);
// What settling the references of the context's last answer took.
struct SettledReferences {
    unsigned long long references = 0;
    unsigned long long copiedBytes = 0;
    bool read = false; // the answer was read whole and settled
};
SettledReferences SettledReferencesOf(struct soap* context);
// Why the context's last answer was refused, by the guard or past the decoder's budget
// (soap/decoding_budget.h); "" when it was not.
std::string AnswerRefusal(struct soap* context);
// The status of a call on the context: the guard's error code when it refused the answer,
// SOAP_EOM when the answer passed the decoder's budget, else `status`. The decoder, left without
// the rest of the bytes, may report either as the answer's end (SOAP_EOF), depending on where in
// the markup the last piece it read ended, or even take what it read for the whole answer (the
// call then succeeds on a part of it).
int AnswerStatus(struct soap* context, int status);
