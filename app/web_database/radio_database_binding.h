// The generated SOAP binding of the radio database web service (built from
// soap/radio_database.gsoap), and the few readers that every user of its answers shares.
#pragma once

#include "soapH.h"

// A site's frequency list. Some answers name the element "siteFeqs"; the binding decodes
// that one into its own member, taken here when the proper one is absent.
inline TrsSiteFreqs* SiteFrequencies(const ns1__TrsSite& site) {
    return site.siteFreqs ? site.siteFreqs : site.siteFeqs;
}

// Visits the elements of an answer's array in order, stopping at the count, at an empty
// element or at a missing element array, whichever comes first. A missing array (null)
// has no elements.
template <class Array, class Visit> void ForEachElement(const Array* array, Visit&& visit) {
    if (array == nullptr || array->__ptr == nullptr) {
        return;
    }
    for (int index = 0; index < array->__size; ++index) {
        if (array->__ptr[index] == nullptr) {
            return;
        }
        visit(*array->__ptr[index]);
    }
}
