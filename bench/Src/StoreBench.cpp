// skbench: benchmarks of the history store on generated histories (see bench/README.md); the
// command line is BenchMain.h's, the side measured beside each baseline is "store".
#include "BenchMain.h"

int wmain(int argc, wchar_t** argv)
{
    Bench::Program program;
    program.name = "skbench";
    program.side = "store";
    program.operations = Bench::kOperations;
    program.operationCount = Bench::kOperationCount;
    program.defaultRuns = 5;
    program.make = [](const std::string& op, bool bSide, Bench::Config& cfg, Bench::Operation& o,
                      std::string& status) {
        return bSide ? Bench::MakeStoreOperation(op, cfg, o, status)
                     : Bench::MakeBaselineOperation(op, cfg, o, status);
    };
    return Bench::Main(argc, argv, program);
}
