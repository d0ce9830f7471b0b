// The client commands a text-command receiver family starts the same way: each op's first
// state and the record its own record is copied into, as one table that the family's entry
// consults before its own switch.
#pragma once

#include "core/timer_queue.h"
#include "engine/scan_records.h"
#include "win/types.h"

#include <cstddef>

// Where an op's record goes before its command starts.
enum class command_record : BYTE {
    none,      // the op carries none
    current,   // a read: the current VFO, which the replies fill
    requested, // a write, sweep or monitor: the requested VFO
};

struct command_start {
    int op;
    BYTE state;
    command_record into;
};

// The states most families use: the epilog at 190, memory reads at 20, memory writes at 40,
// the VFO read at 60 and the VFO write at 80.
inline constexpr command_start common_command_starts[] = {
    {DRV_EPILOG, 190, command_record::none},         {DRV_MEM_READ, 20, command_record::current},
    {DRV_MEM_TO_VFO, 20, command_record::current},   {DRV_MEM_WRITE, 40, command_record::requested},
    {DRV_VFO_TO_MEM, 40, command_record::requested}, {DRV_VFO_READ, 60, command_record::current},
    {DRV_VFO_WRITE, 80, command_record::requested},
};

// Starts `op` when `table` has it: the op's record copied where its row says, then the
// command at its state with `step` run at once (driver_command_start); *started true. For an
// op the table lacks nothing happens and *started is false.
WORD driver_start_command(const command_start* table, std::size_t count, int op, device* dev,
                          const void* record, timer_callback step, bool* started);

template <std::size_t N>
WORD driver_start_command(const command_start (&table)[N], int op, device* dev, const void* record,
                          timer_callback step, bool* started) {
    return driver_start_command(table, N, op, dev, record, step, started);
}
