// A DMA scanner's profile as the super tactical tests show it: a conventional system's site
// "County" (300) with the frequency "Ops" (301, 453 MHz), and a P25 system's pool "Police"
// (400) with the talk group "Patrol" (401, ID 5005); the trunked system's own site is not shown.
#pragma once

#include "dravik/profile_objects.h"

struct DmaProfileSample {
    DmaProfileSample() {
        auto* conventional = new System;
        conventional->m_systemKind = 0;
        site = new Site;
        site->m_id = 300;
        site->m_name = "County";
        frequency = new Freq;
        frequency->m_id = 301;
        frequency->m_name = "Ops";
        frequency->m_frequency = 453000000;
        site->AddObject(frequency);
        conventional->AddObject(site);
        profile.AddObject(conventional);
        auto* trunked = new System;
        trunked->m_systemKind = 12;
        pool = new Pool;
        pool->m_id = 400;
        pool->m_name = "Police";
        talk = new Talk;
        talk->Object::m_id = 401;
        talk->m_id.value = 5005;
        talk->m_name = "Patrol";
        pool->AddObject(talk);
        trunked->AddObject(pool);
        trunked->AddObject(new Site);
        profile.AddObject(trunked);
    }

    Root profile;
    Site* site = nullptr;
    Freq* frequency = nullptr;
    Pool* pool = nullptr;
    Talk* talk = nullptr;
};
