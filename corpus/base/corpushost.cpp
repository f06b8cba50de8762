/*
 * Keeps a plain pointer to the host, which is not owned here.
 */
#include "corpus/base/corpushost.h"

namespace {
zcCorpusHost* g_pCorpusHost = nullptr;
}

zcCorpusHost* zGetCorpusHost()
{
    return g_pCorpusHost;
}

void zSetCorpusHost(zcCorpusHost* host)
{
    g_pCorpusHost = host;
}
