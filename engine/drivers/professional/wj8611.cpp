// The WJ 8611 entry and command state machine: the 87xx's, with its own open sequence and a
// status sweep of one query per step in place of the status line.
#include "drivers/professional/wj_receiver.h"

#include "core/driver_step.h"
#include "drivers/professional/scpi_helpers.h"
#include "drivers/professional/wj_states.h"

#include <cstring>

namespace {

constexpr driver_model_defaults defaults_8611 = {9600, 3, 1, 10, 10, 0, 0, 4, 0, 1, 10000000};

bool wj8611_replied(const device* dev) {
    return dev->reply_flag != 0;
}

// Sends the next sweep query; the state moves to `next` once the sweep is complete. A pass of
// one query a second would take the wait's whole time-out before a silent receiver showed:
// once the pass's first queries went unanswered the command is given up.
long sweep(device* dev, BYTE& state, BYTE next) {
    BYTE& phase = wj_fields(dev).sweep_phase;
    // Clears the mark of earlier replies, so that the test below judges only this pass.
    if (phase == 0) dev->link_control_1 &= ~DWORD(WJ_REPLY_ANY);
    if (phase >= DEVICE_ASK_TRIES && !(dev->link_control_1 & WJ_REPLY_ANY)) {
        // Reset before giving up, so that the next command's pass begins with its first query.
        phase = 0;
        device_command_failed(dev);
        return -1;
    }
    // The state changes while the last query is still to be sent, so the next state runs only
    // after that query's reply or wait.
    if (wj8611_status_query(dev) != 0) state = next;
    scpi_cmd_send(dev);
    return 1000;
}

// Polling has no final query to wait for, so the end-of-pass answer is ignored.
void send_sweep_query(device* dev) {
    wj8611_status_query(dev);
    scpi_cmd_send(dev);
}

// Any one of the given bits completes the command. Without them the machine returns to the state
// in `back`, with DEVICE_ASK_TRIES as the limit.
long back_unless(device* dev, DWORD bits, BYTE back) {
    if (dev->link_control_1 & bits) return wj_done(dev);
    return device_ask_again(dev, back, DEVICE_ASK_TRIES, 1000);
}

// Runs one step and answers the delay before the next; a negative delay means none is due. States
// 1 to 14 open the receiver. The later groups send their command first and then sweep the status
// to see it confirmed.
long run_8611(device* dev, bool* again) {
    BYTE& state = dev->driver_state;
    wj_area& wj = wj_fields(dev);
    switch (state) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7: {
        static constexpr wj_open_lines lines = {"CTL1;*CLS;*OPR1",
                                                "DEE255;DPE255;DVE255;LOE255;RSE0;*ESE56;*SRE97",
                                                "FRQ162.550;DET2;BWC0.015", false, true};
        return wj_run_open_start(dev, state, lines);
    }
    case 8:
        return sweep(dev, state, 9);
    case 9:
        // The last query of the sweep went unanswered, so the sweep is taken up again before
        // anything else is asked.
        if (!wj8611_replied(dev)) {
            state = 8;
            return 1000;
        }
        wj_send(dev, "CTL?");
        state = 10;
        return 1000;
    case 10:
        // Remote control with the front panel usable ("CTL" 1) is what the driver needs.
        if (wj8611_replied(dev) && wj.control_mode_a == 255 && wj.control_mode_b == 255) {
            wj_send(dev, "INC?");
            dev->sample_counter = 0;
            dev->round_trip = 0;
            state = 11;
            return 100;
        }
        // Set by hand so that state 9 passes its reply test and sends "CTL?" again, instead of
        // falling back to the sweep.
        dev->reply_flag = 255;
        state = 9;
        return 1000;
    case 11:
        return wj_round_trip_probe(dev, state, 9, 12, false);
    case 12:
        return sweep(dev, state, 13);
    case 13:
        if (!wj8611_replied(dev)) {
            state = 12;
            return 1000;
        }
        wj_send(dev, "#CSN?");
        state = 14;
        return 1000;
    case 14:
        return wj_done(dev);
    case 20:
        // Old bits must go first, or state 24 could take a reply from before the recall as its
        // confirmation.
        dev->link_control_1 = 0;
        scpi_cmd_int(dev, "RCE", dev->current_vfo.channel_number);
        scpi_cmd_begin(dev, "*OPC?");
        scpi_cmd_send(dev);
        // Makes the read-back begin with the first query, whatever an earlier pass left.
        wj.sweep_phase = 0;
        state = 23;
        return 1000;
    case 23:
        return sweep(dev, state, 24);
    case 24:
        return back_unless(dev, WJ_REPLY_SQUELCH, 23);
    case 40:
        dev->link_control_1 = 0;
        wj87xx_apply_vfo(dev, &dev->requested_vfo);
        wj.sweep_phase = 0;
        state = 41;
        return 100;
    case 41:
        return sweep(dev, state, 42);
    case 42:
        // The channel is stored only after the receiver has reported a frequency since the new
        // settings went out; otherwise the sweep in state 41 is repeated.
        if (!(dev->link_control_1 & WJ_REPLY_FREQUENCY))
            return device_ask_again(dev, 41, DEVICE_ASK_TRIES, 1000);
        scpi_cmd_int(dev, "STO", dev->requested_vfo.channel_number);
        scpi_cmd_send(dev);
        state = 43;
        return 100;
    case 43:
        return wj_done(dev);
    case 60:
        return sweep(dev, state, 61);
    case 61:
        return back_unless(dev, WJ_REPLY_FREQUENCY, 60);
    case 80:
        wj87xx_apply_vfo(dev, &dev->requested_vfo);
        wj.sweep_phase = 0;
        state = 81;
        return 100;
    case 81:
        return sweep(dev, state, 82);
    case 82:
        return back_unless(dev, WJ_REPLY_FREQUENCY, 81);
    case 152:
        wj87xx_apply_vfo(dev, &dev->requested_vfo);
        // The settings are sent once; from here on only state 150 repeats.
        state = 150;
        return 100;
    case 150:
        return wj_run_monitor_poll(dev, state, send_sweep_query);
    case 190:
        wj_send(dev, "*CLS;FRQ162.550;DET2;BWC0.015");
        state = 191;
        return 100;
    case 191:
        return wj_done(dev);
    default: {
        // States not listed above belong to the shared sweep code. If it answers a negative delay
        // without asking for another run, the machine goes idle.
        const long delay = wj_run_sweep(dev, state, again);
        if (delay >= 0 || *again) return delay;
        state = WJ_STATE_IDLE;
        return -1;
    }
    }
}

} // namespace

WORD wj8611_open(device* dev) {
    return wj_open(dev, defaults_8611, wj8611_step);
}

void wj8611_step(timer_node*, void* user_data) {
    driver_step_run(static_cast<device*>(user_data), wj8611_step, run_8611);
}

WORD wj8611_driver_proc(int op, device* dev, void* engine_pointer, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    scan_engine* engine = static_cast<scan_engine*>(engine_pointer);
    switch (op) {
    case DRV_OPEN:
        return wj8611_open(dev);
    case DRV_CLOSE:
        // No step may remain armed for a device that is being closed.
        device_step_stop(dev);
        return SCAN_OK;
    case DRV_VFO_READ:
        // States 20, 40 and 80 reset the phase on their way to a sweep; a read has it reset here,
        // before the command starts.
        wj_fields(dev).sweep_phase = 0;
        driver_copy_record(&dev->current_vfo, pointer);
        return driver_command_start(dev, WJ_STATE_VFO_READ, wj8611_step);
    case DRV_CHECK_FREQ:
        return wj8611_check_frequency(static_cast<scan_vfo_record*>(pointer));
    case DRV_EXEC_BITE:
    case DRV_GET_BITE:
        return SCAN_OK; // the 8611 has no self test
    default: {
        bool handled = false;
        const WORD status = wj_common_op(op, dev, engine, pointer, wj8611_step, &handled);
        // An operation that the shared code does not handle is answered as a success.
        return handled ? status : WORD(SCAN_OK);
    }
    }
}
