// A stock page drawn on the screen's own canvas through the screen
// extension: the test probe's dials page (eight dials and a 77-point
// response curve), its page of value boxes, fields and a curve, and its
// meter strip with a transfer graph. The unit allows a page 3 ms.

#include <benchmark/benchmark.h>

#include "StockPageBench.h"
#include "StockProbe.h"

namespace {

void BM_StockPage(benchmark::State& state) { orvl::test::drawStockPage(state, orvl::test::stockProbeDef()); }
BENCHMARK(BM_StockPage)->ArgName("section")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
