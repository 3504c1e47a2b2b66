/*
 * MakeSample answers SampleDb, the tool header's inline call into BoochProject.
 */
#include "sampledb.h"

int MakeSample() { return SampleDb(); }
