#pragma once
// The main of a benchmark that builds widgets: the offscreen platform unless
// one was chosen, the application, then Google Benchmark's own steps.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>

#include <functional>

namespace quillane::bench {

inline int runWidgetBenchmarks(int argc, char** argv, const std::function<void()>& setUp = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication app(argc, argv);
    if (setUp)
        setUp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace quillane::bench
