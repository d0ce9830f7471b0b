// One scan step on a program of 1000 single-frequency channels whose devices answer every hook
// at once: each step finishes the dwell of one channel, selects and tunes the next, lets it
// settle and starts its dwell (modes 3 → 1 → 9 → 3).
#include "core/device_queues.h"
#include "core/engine_table.h"
#include "core/port_layer.h"
#include "core/scan_core.h"
#include "core/timer_queue.h"
#include "testing/scan_hook_driver.h"
#include "testing/scan_program_builder.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {

constexpr int kChannels = 1000;

driver_entry_proc resolve(const device*) {
    return &ScanHookDriver::Entry;
}

DWORD no_timer_step(scan_engine*, DWORD, int) {
    return ENGINE_IDLE_STEP_MS;
}

void BM_ScanStep(benchmark::State& state) {
    ScanHookDriver driver;
    engine_timer_pool_init();
    auto slot = std::make_unique<device_slot>();
    std::memset(slot.get(), 0, sizeof(device_slot));
    slot->record.device_number = 1;
    device_queues_attach(0, slot.get(), false, false);
    port_set_driver_resolver(&resolve);
    engine_set_step_proc(&no_timer_step); // the engine's own timer never runs here anyway

    ScanProgramBuilder builder;
    for (int i = 0; i < kChannels; ++i) {
        const int channel = builder.AddSingle(100000000u + DWORD(i) * 12500u);
        builder.Channel(channel).template_record.dwell = 1; // over by the next step
    }
    const ScanProgramImage image = builder.Build();
    const WORD handle = engine_alloc(image.Pages());
    scan_engine record{};
    record.main_handle = 1;
    engine_setup(handle, &record);
    engine_load_program(handle, image.Program());
    scan_engine* engine = engine_from_handle(handle);
    const int slot_index = engine_slot_number(engine);
    engine->mode = BYTE(SCAN_MODE_NEXT);

    for (auto _ : state) {
        benchmark::DoNotOptimize(scan_mode_step(engine, 10, slot_index));
        driver.ClearCalls();
    }
    state.counters["channel"] = engine->channel_index;

    engine_free_all();
    engine_set_step_proc(nullptr);
    port_set_driver_resolver(nullptr);
    device_queues_detach(0);
}
BENCHMARK(BM_ScanStep);

} // namespace

BENCHMARK_MAIN();
