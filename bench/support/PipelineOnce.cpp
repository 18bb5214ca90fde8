// Runs one drop pipeline once in a process of its own, for the pipeline
// benches' whole-process rows: the engine started as the tools it is
// compared with are.
//
//   PipelineOnce zip|convert|compress <input> <output folder>
#include "VudeServices/FilePipelines.h"
#include "VudeServices/ImagePipelines.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: PipelineOnce zip|convert|compress <input> <output folder>\n");
        return 2;
    }
    std::unique_ptr<DropPipeline> pipeline;
    if (std::strcmp(argv[1], "zip") == 0)
        pipeline = std::make_unique<ZipPipeline>();
    else if (std::strcmp(argv[1], "convert") == 0)
        pipeline = std::make_unique<ConvertFormatPipeline>();
    else if (std::strcmp(argv[1], "compress") == 0)
        pipeline = std::make_unique<CompressImagePipeline>();
    if (!pipeline) {
        std::fprintf(stderr, "PipelineOnce: no pipeline %s\n", argv[1]);
        return 2;
    }
    const ProgressReporter quiet([](double, const std::string&) {});
    const auto result = pipeline->run({argv[2]}, argv[3], quiet);
    if (!result) {
        std::fprintf(stderr, "PipelineOnce: %s\n", result.error().message().c_str());
        return 1;
    }
    return 0;
}
