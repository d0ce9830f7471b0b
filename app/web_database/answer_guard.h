// The radio database's answers are read by a SOAP decoder that compares each attribute of an
// element with every earlier one and builds an object for every element: an answer with one
// start tag of 40,000 attributes keeps the query thread busy for minutes, and one of 400 arrays
// of 20,000 items takes a gigabyte, both well inside the byte limits of an answer. The guard
// reads every byte of an answer before the decoder does (from the network and from a cache
// file alike) and refuses an answer that no answer of the service resembles.
#pragma once

#include <cstddef>
#include <string>

struct soap;

// What one answer may hold beyond the decoder's own limits (web_service.h): the longest start
// tag (its name, attributes and brackets; the service's longest carry a few namespace
// declarations), the most attributes of one element, and the most elements in all (the
// largest array's items with their fields, several times over).
inline constexpr std::size_t kMaxAnswerStartTagBytes = 4096;
inline constexpr int kMaxAnswerAttributes = 64;
inline constexpr std::size_t kMaxAnswerTotalElements = 500000;

// A streaming reader of an answer's markup: start tags, end tags, comments, CDATA sections,
// processing instructions and declarations, in pieces of any size.
class AnswerScanner {
public:
    // Reads the next bytes; false once the answer is refused (and from then on).
    bool Feed(const char* data, std::size_t length);
    // Back to the start of an answer.
    void Reset() { *this = AnswerScanner(); }
    bool Refused() const { return error_ != 0; }
    // The gSOAP error code of the refusal (SOAP_LENGTH for a long start tag, SOAP_OCCURS for
    // too many attributes or elements), 0 while accepted.
    int Error() const { return error_; }
    // Why the answer was refused, as the operator reads it after "was refused: ".
    const std::string& Reason() const { return reason_; }

private:
    enum class State { Text, Open, StartTag, Quoted, EndTag, Instruction, Bang, Comment, Cdata, Declaration };
    void Refuse(int error, std::string reason);
    State state_ = State::Text;
    char quote_ = 0;
    char last_[2] = {0, 0}; // the two bytes before, for the ends "-->", "]]>" and "?>"
    std::size_t tagBytes_ = 0;
    int attributes_ = 0;
    std::size_t elements_ = 0;
    int error_ = 0;
    std::string reason_;
};

// Puts the guard on a context (once; again does nothing): from then on every answer it
// receives is read by a fresh scanner before it is decoded, and a refused one fails with the
// scanner's error code.
void GuardAnswers(struct soap* context);
// Why the context's last answer was refused; "" when it was not (or no guard is on it).
std::string AnswerRefusal(struct soap* context);
// The status of a call on the context: the guard's error code when it refused the answer, else
// `status`. The decoder, left without the rest of the bytes, may report the refusal as the
// answer's end (SOAP_EOF), depending on where in the markup the last piece it read ended.
int AnswerStatus(struct soap* context, int status);
