// The radio database may answer in SOAP's multi-reference encoding: a value written once with an
// id (`id="x"`, SOAP 1.2's `enc:id`) and referred to from elsewhere (`href="#x"`, `enc:ref="x"`).
// The decoder settles such references after the answer's last byte, each id owing copies walking
// its whole table of ids, walk after walk: 17,000 distinct references to plain numbers took
// seconds, and where they follow a fault the decoder's fault reader settles them with no budget
// looking. Settled here instead, once, in time linear in the answer: every reference is replaced by
// a copy of the value it names, so the decoder reads an answer without references and builds the
// same records.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// An answer with its references settled, or why it could not be.
struct SettledAnswer {
    std::string answer;
    unsigned long long references = 0;  // replaced by copies of their values
    unsigned long long copiedBytes = 0; // what the copies added
    int error = 0;                      // a gSOAP error code, 0 when settled
    std::string reason;                 // as the operator reads it after "was refused: "
};

// Settles the references of `answer` (markup the answer guard accepted), each one counted with the
// size of its value against `mostCopiedBytes`: past it, or for a reference to an id the answer
// does not hold or to a value that holds itself, the answer is refused. A copy carries the
// referring element's name and attributes, with those of the value it lacks, and the value's
// content, without the ids inside it. A value referred to goes from beside the answer's result (a
// multi-reference value after it in the body, which the decoder would read on its own once more)
// and loses its id inside it; an id nothing refers to stays.
SettledAnswer SettleAnswerReferences(std::string_view answer, std::size_t mostCopiedBytes);
