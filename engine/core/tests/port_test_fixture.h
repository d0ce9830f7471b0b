// What the port tests share: a test driver that installs receive callbacks at DRV_OPEN and keeps
// what it received, device records opened and closed the way the device table does it, and
// waits on the port thread's passes (a timer it runs) instead of sleeps.
#pragma once

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_mutex.h"
#include "core/engine_time.h"
#include "core/fake_port.h"
#include "core/port_layer.h"
#include "core/port_thread.h"
#include "core/timer_queue.h"
#include "testing/temporary_home.h"
#include "testing/virtual_clock_fixture.h"
#include "win/ini.h"
#include "win/sync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// A driver whose receive callback takes every item it is handed (or, lazy, none).
struct TestDriver {
    enum class Receive { drain, lazy };

    std::mutex mutex;
    std::condition_variable changed;
    std::string received;     // bytes taken from the receive ring
    std::string block_seen;   // bytes offered to the block callback
    DWORD block_consumes = 0; // how many of each block it takes (0: no block callback)
    Receive receive = Receive::drain;
    int opens = 0;
    int rings = 0;
    int byte_calls = 0;
    int block_calls = 0;
    WORD open_status = SCAN_OK;
    // What the open does with the line, as the model drivers do: fill their defaults into the
    // settings left 0, or set the line up themselves (a baud rate of their own).
    const driver_model_defaults* defaults = nullptr;
    WORD own_baud = 0;

    void Note(const std::function<void()>& change) {
        {
            std::lock_guard hold(mutex);
            change();
        }
        changed.notify_all();
    }
    // Waits until `ready` holds (checked under the driver's lock).
    bool WaitFor(const std::function<bool()>& ready, DWORD timeout_ms = 3000) {
        std::unique_lock hold(mutex);
        return changed.wait_for(hold, std::chrono::milliseconds(timeout_ms), ready);
    }
    bool WaitForBytes(std::size_t count, DWORD timeout_ms = 3000) {
        return WaitFor([&] { return received.size() >= count; }, timeout_ms);
    }
    std::string Received() {
        std::lock_guard hold(mutex);
        return received;
    }

    static TestDriver*& Current() {
        static TestDriver* current = nullptr;
        return current;
    }

    static void ByteCallback(void* user_data, device* dev) {
        auto* driver = static_cast<TestDriver*>(user_data);
        port_slot* slot = device_port_slot(dev);
        bool lazy;
        {
            std::lock_guard hold(driver->mutex);
            ++driver->byte_calls;
            lazy = driver->receive == Receive::lazy;
        }
        if (lazy || !slot) return;
        const WORD item = port_rx_get(&slot->snapshot);
        if (item != PORT_RX_EMPTY) driver->Note([&] { driver->received += char(item & 0xFF); });
    }

    static DWORD BlockCallback(void* user_data, device*, const BYTE* data, DWORD length) {
        auto* driver = static_cast<TestDriver*>(user_data);
        DWORD taken = 0;
        driver->Note([&] {
            ++driver->block_calls;
            driver->block_seen.append(reinterpret_cast<const char*>(data), length);
            taken = driver->block_consumes < length ? driver->block_consumes : length;
        });
        return taken;
    }

    static WORD Entry(int op, device* dev, void*, void*) {
        TestDriver* driver = Current();
        if (!driver) return SCAN_E_NO_DRIVER;
        if (op == DRV_OPEN) {
            WORD status;
            bool with_block;
            const driver_model_defaults* defaults;
            WORD own_baud;
            {
                std::lock_guard hold(driver->mutex);
                ++driver->opens;
                status = driver->open_status;
                with_block = driver->block_consumes != 0;
                defaults = driver->defaults;
                own_baud = driver->own_baud;
            }
            driver->changed.notify_all();
            if (defaults) driver_fill_defaults(dev, *defaults);
            if (own_baud)
                port_configure_serial(device_port_slot(dev), dev, own_baud, dev->Parity, dev->Dbits,
                                      dev->Sbits);
            port_set_receive_callbacks(device_port_slot(dev), ByteCallback,
                                       with_block ? BlockCallback : nullptr, driver);
            return status;
        }
        if (op == DRV_RING) driver->Note([&] { ++driver->rings; });
        return SCAN_OK;
    }

    static driver_entry_proc Resolve(const device*) { return Entry; }
};

class PortTest : public ::testing::Test {
protected:
    PortTest() {
        clock_.Clock().AddListener(engine_clock_changed);
        engine_timer_pool_init();
        port_set_config_file(ini_.c_str());
        TestDriver::Current() = &driver_;
        port_set_driver_resolver(TestDriver::Resolve);
    }
    ~PortTest() override {
        for (auto& dev : devices_)
            Close(dev.get());
        port_thread_stop();
        port_set_driver_resolver(nullptr);
        port_set_modem_link(nullptr);
        port_set_config_file(nullptr);
        TestDriver::Current() = nullptr;
    }

    void MapCom(const char* name, const std::string& path) {
        ASSERT_TRUE(WritePrivateProfileStringA("Ports", name, path.c_str(), ini_.c_str()));
    }

    device* NewDevice() {
        devices_.push_back(std::make_unique<device>());
        device* dev = devices_.back().get();
        std::memset(dev, 0, sizeof *dev);
        dev->Type = 14;
        dev->Baud = 9600;
        return dev;
    }
    device* NewSerialDevice(const char* port_name, BYTE signal = 22, BYTE kind = CONNECT_LOCAL) {
        device* dev = NewDevice();
        std::strncpy(dev->PortName, port_name, sizeof dev->PortName - 1);
        dev->Signal = signal;
        dev->ConnectType = kind;
        return dev;
    }
    device* NewNetworkDevice(DWORD ipv4_address, WORD port, BYTE type = 30) {
        device* dev = NewDevice();
        dev->ConnectType = CONNECT_NETWORK;
        dev->ipv4_address = ipv4_address;
        dev->IPPort = port;
        dev->Type = type;
        return dev;
    }

    // Device open's share of the work: name check, slot, port thread, connect.
    WORD Open(device* dev, bool share = false) {
        EngineMutexLock lock(INFINITE);
        if (const WORD status = port_parse_name(dev)) return status;
        if ((share ? port_slot_share(dev) : port_slot_alloc(dev)) != 0)
            return share ? SCAN_E_SHARE_FAILED : SCAN_E_NO_PORT_SLOT;
        if (with_thread_ && !port_thread_start()) return SCAN_E_NOT_AVAILABLE;
        port_slot* slot = device_port_slot(dev);
        if (!slot) return SCAN_OK;
        if (device_shared_port_users(dev) != 1) return TestDriver::Entry(DRV_OPEN, dev, nullptr, nullptr);
        return port_connect(slot, dev);
    }
    // Device close's share: the last user closes the port; the port thread ends with the last slot.
    void Close(device* dev) {
        EngineMutexLock lock(INFINITE);
        port_slot* slot = device_port_slot(dev);
        if (!slot) return;
        if (slot->user_count < 2) port_close(slot, dev);
        port_slot_release(dev);
        dev->port_slot = 0;
        if (!port_slots_in_use()) port_thread_stop();
    }

    port_slot* Slot(const device* dev) { return device_port_slot(dev); }

    // Queues transmit items and wakes the port thread.
    void Send(device* dev, const std::vector<WORD>& items) {
        {
            EngineMutexLock lock(INFINITE);
            for (WORD item : items)
                ASSERT_EQ(port_tx_put(&Slot(dev)->snapshot, item), 0);
        }
        port_thread_wake();
    }
    void SendText(device* dev, const std::string& text) {
        {
            EngineMutexLock lock(INFINITE);
            for (char c : text)
                ASSERT_EQ(port_tx_put(&Slot(dev)->snapshot, WORD(BYTE(c))), 0);
        }
        port_thread_wake();
    }

    // Waits until the port thread has finished a pass that began after this call: it runs the
    // timer queue at the end of every pass.
    bool WaitForPass(DWORD timeout_ms = 3000) {
        struct Probe {
            Event done{true, false};
            bool fired = false;
        } probe;
        timer_node* node;
        {
            EngineMutexLock lock(INFINITE);
            node = engine_timer_schedule(0, &probe, [](timer_node*, void* user_data) {
                auto* fired = static_cast<Probe*>(user_data);
                fired->fired = true;
                fired->done.Set();
            });
            if (!node) return false;
        }
        port_thread_wake();
        if (probe.done.Wait(timeout_ms)) return true;
        EngineMutexLock lock(INFINITE);
        if (!probe.fired) engine_timer_cancel(node);
        return probe.fired;
    }
    // Two passes: whatever was pending when called has been looked at by a whole loop.
    bool Settle() { return WaitForPass() && WaitForPass(); }
    // Waits, pass by pass, until `ready` holds under engine_mutex.
    bool WaitUntil(const std::function<bool()>& ready, DWORD timeout_ms = 3000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            {
                EngineMutexLock lock(INFINITE);
                if (lock.owns_lock() && ready()) return true;
            }
            if (std::chrono::steady_clock::now() >= deadline || !WaitForPass(timeout_ms)) return false;
        }
    }
    DWORD Flags(const device* dev) {
        EngineMutexLock lock(INFINITE);
        return dev->Flags;
    }

    ScopedVirtualClock clock_;
    TemporaryVeltrimHome home_;
    std::string ini_ = home_.ConfigPath("Veltrim.ini");
    TestDriver driver_;
    bool with_thread_ = true;
    std::deque<std::unique_ptr<device>> devices_;
};
