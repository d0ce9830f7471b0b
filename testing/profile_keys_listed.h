// The application's test programs end by checking that every profile key the program read as
// text is in the list of profile keys (dravik/profile_trust.h): a setting the list leaves out
// is judged by its value alone when a planted profile gives it.
//
// The program itself keeps no record of what it reads: a program that links this file reads
// every text value through it (profile_keys_listed.cpp takes the place of the store's text
// read, as the loader lets a program's own definition stand before a library's, and passes
// each read on to the store).
#pragma once

#include <string>
#include <vector>

// The keys ("Section/Key") read as text so far in this process that the list leaves out, in
// order.
std::vector<std::string> UnlistedProfileKeysRead();
// True when the list holds every key read as text so far; otherwise each key left out is named
// on standard error.
bool EveryProfileKeyReadIsListed();
