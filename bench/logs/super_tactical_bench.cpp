// The super tactical display and the journal at volume: one rebuild and comparison of 2,000
// items against the present ones (the work of every 3 s tick), one layout search over them, and
// appending one entry to a journal day file that holds 10,000 entries against appending to an
// empty one (the two should cost about the same: only the tray is read before an append).
#include "logs/enhancedlogview.h"
#include "logs/super_tactical_model.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "testing/temporary_home.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

namespace {

// One radio memory of 40 banks of 49 channels: with its bank and radio cells and the clock,
// 2,002 items.
std::unique_ptr<Group> Memory() {
    auto memory = std::make_unique<Group>();
    uint32_t tag = 1;
    for (int b = 0; b < 40; ++b) {
        auto* bank = new Bank;
        bank->m_id = tag++;
        bank->m_name = "Bank " + std::to_string(b);
        memory->AddObject(bank);
        for (int c = 0; c < 49; ++c) {
            auto* channel = new Chan;
            channel->m_id = tag++;
            channel->m_name = "Channel " + std::to_string(c);
            channel->parm.frequency = 150000000 + 12500 * uint32_t(c);
            bank->AddObject(channel);
        }
    }
    return memory;
}

void RebuildAndCompare2000Items(benchmark::State& state) {
    const auto memory = Memory();
    SuperTacticalModel model;
    model.m_items = std::make_unique<STITEMArray>();
    model.m_objects = std::make_unique<STObjectTable>();
    SuperTacticalModel::BuildItems({{"BENCH", memory.get(), "Model"}}, *model.m_items, *model.m_objects);
    model.IndexItems();
    for (auto _ : state) {
        STITEMArray fresh;
        STObjectTable objects;
        SuperTacticalModel::BuildItems({{"BENCH", memory.get(), "Model"}}, fresh, objects);
        benchmark::DoNotOptimize(model.CompareAndRefresh(fresh));
    }
    state.counters["items"] = double(model.m_items->size());
}
BENCHMARK(RebuildAndCompare2000Items)->Unit(benchmark::kMicrosecond);

void LayoutSearchOf2000Items(benchmark::State& state) {
    const auto memory = Memory();
    STITEMArray items;
    STObjectTable objects;
    SuperTacticalModel::BuildItems({{"BENCH", memory.get(), "Model"}}, items, objects);
    const auto measure = [](const std::string& label, int h) { return int(label.size()) * h / 2; };
    for (auto _ : state)
        benchmark::DoNotOptimize(SuperTacticalModel::SearchLayout(1600, 1000, items, measure));
}
BENCHMARK(LayoutSearchOf2000Items)->Unit(benchmark::kMicrosecond);

// Appends one entry to a day file that already holds `state.range(0)` entries.
void AppendToAJournalDayFile(benchmark::State& state) {
    TemporaryVeltrimHome home;
    CEnhancedLogView view;
    view.m_journalName = "BENCH";
    Log entry;
    entry.m_frequency = 155000000;
    entry.m_startTime = 1735787045;
    entry.m_name = "Dispatch";
    const std::string path = view.JournalPath(std::time_t(entry.m_startTime));
    Tray tray("Journal(*.QWJ)\n*.qwj\n", "QWJ", "History Log");
    for (int64_t i = 0; i < state.range(0); ++i) {
        auto* old = new Log;
        old->m_frequency = 150000000 + uint32_t(i);
        old->m_startTime = entry.m_startTime;
        tray.AddObject(old);
    }
    WriteObjectFile(path, tray);
    for (auto _ : state)
        benchmark::DoNotOptimize(view.OpenJournal(entry, nullptr));
}
BENCHMARK(AppendToAJournalDayFile)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    return 0;
}
