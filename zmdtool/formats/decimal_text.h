// Numbers as zmdtool reads them from text (its command line, OBJ and MTL files):
// all of the text, finite, with one optional leading '+'.
#pragma once
#include <string>

// Skips one leading '+' of [begin, end); nullptr when a sign follows it ("++1", "+-1").
const char* SkipLeadingPlus(const char* begin, const char* end);

// Reads text as a finite decimal number, all of it (a leading '+' is allowed).
bool ParseDecimal(const std::string& text, double& value);
