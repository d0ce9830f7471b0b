/*
 * Queues CI-V frames on a bus, plays the line and the radios at the other end, and checks what
 * goes out and which radio's handler gets what comes in. Most tests need no port thread: frames
 * move from a radio's transmit area to the slot's transmit ring, are taken out and echoed with the
 * stations' answers, and return through the receive ring and the byte callback. Time there is a
 * virtual clock that moves only when a test moves it. The last test runs the bus on a real port
 * thread, so it touches the bus under the engine lock.
 */
#include "core/civ_bus.h"

#include "port_test_fixture.h"

#include "core/device_queues.h"
#include "core/port_layer.h"
#include "core/timer_queue.h"
#include "testing/scripted_peer.h"
#include "testing/virtual_clock_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// "FE FE 54 E0 03 FD" -> bytes.
Bytes Hex(const std::string& text) {
    Bytes bytes;
    std::istringstream in(text);
    std::string token;
    // Stops at the end of the text, so an empty text gives no bytes. A token that does not start
    // with a hex digit makes std::stoul throw, and a value above FF keeps its low eight bits.
    while (in >> token)
        bytes.push_back(BYTE(std::stoul(token, nullptr, 16)));
    return bytes;
}

// Undoes Hex for upper-case text with single spaces, so results compare directly with the strings
// in the tests: {0x54, 0xE0} gives "54 E0". Four characters are enough for two digits and the NUL.
std::string HexOf(const Bytes& bytes) {
    std::string text;
    char part[4];
    for (BYTE byte : bytes) {
        std::snprintf(part, sizeof part, "%02X", byte);
        if (!text.empty()) text += ' ';
        text += part;
    }
    return text;
}

// Transmit items as text: data bytes in hex, pauses as "(n ms)".
std::string Render(const std::vector<port_item>& items) {
    std::string text;
    char part[16];
    for (port_item item : items) {
        // The item's kind is in the high byte and its value in the low one, so a pause item with
        // 0x64 reads "(100 ms)". Other kinds are shown as a plain data byte.
        if ((item >> 8) == PORT_ITEM_KIND_PAUSE)
            std::snprintf(part, sizeof part, "(%u ms)", unsigned(item & 0xFF));
        else
            std::snprintf(part, sizeof part, "%02X", unsigned(item & 0xFF));
        if (!text.empty()) text += ' ';
        text += part;
    }
    return text;
}

struct HandledFrame {
    const device* dev;
    std::string frame; // hex
};
// The bus calls its handler as a plain function without a context argument, so record_frame
// reaches the running fixture through these two pointers. They are null between tests; a frame
// handled then would go through a null pointer.
std::vector<HandledFrame>* handled_frames;
std::function<void(device*, const BYTE*, int)>* frame_hook;

// The bytes are copied and recorded before the hook runs, so a hook that queues another frame
// cannot alter the record. Frames come without their preamble and include the final FD. An empty
// hook is skipped.
void record_frame(device* dev, const BYTE* frame, int length) {
    const Bytes bytes(frame, frame + length);
    handled_frames->push_back({dev, HexOf(bytes)});
    if (*frame_hook) (*frame_hook)(dev, frame, length);
}

// A station on the line: answers the frames addressed to it (frame without preamble, through
// 0xFD) with the bytes its script gives, or stays silent.
struct Station {
    BYTE address;
    // The answer goes on the line as given, so it has to bring its own preamble and end byte; an
    // empty vector is silence.
    std::function<Bytes(const Bytes& frame)> answer;
};

// The usual radio: 0xFB to a set command, the command with a data byte to a read (0x03, 0x04,
// 0x15, 0x19, 0x1A).
Station Radio(BYTE address) {
    return {address, [address](const Bytes& frame) {
                // The preamble is gone, so frame[0] is the station addressed, frame[1] the sender
                // and frame[2] the command. Line passes on only frames of four bytes or more,
                // which keeps this index in range.
                const BYTE command = frame[2];
                const bool read = command == 0x03 || command == 0x04 || command == 0x15 || command == 0x19 ||
                                  command == 0x1A;
                // The addresses swap places for the way back: "54 E0 03 FD" sent to station 0x54
                // is answered with "FE FE E0 54 03 42 FD", and a set command with "FE FE E0 54 FB
                // FD".
                Bytes reply = {0xFE, 0xFE, frame[1], address};
                if (read) {
                    reply.push_back(command);
                    reply.push_back(0x42);
                } else {
                    reply.push_back(0xFB);
                }
                reply.push_back(0xFD);
                return reply;
            }};
}

// One port slot with its rings, driven as the port thread would: what the bus puts in the
// transmit ring goes out on a line that echoes every byte (CI-V is one wire), and what the
// stations answer comes back through the receive ring and the slot's byte callback.
class CivBusTest : public VirtualClockTest {
protected:
    // Counted from zero, while the device's port_slot field counts from one and uses 0 for no
    // port; slot 6 is therefore stored as 7.
    static constexpr int kSlotIndex = 6;

    // The slot and the timer pool outlive a test, so both are reset here and again in TearDown.
    // The clock starts at 1000, which is the send time expected of a frame without pauses that is
    // queued before the clock moves.
    void SetUp() override {
        engine_timer_pool_init();
        slot_ = port_slot_at(kSlotIndex);
        port_reset_rings(slot_);
        handled_frames = &handled_;
        frame_hook = &hook_;
        clock_.SetTick(1000);
    }
    // The radios leave the bus first, while their memory, the bus timer and the handler's pointers
    // are still valid. Detaching a device that is not attached only answers -1, so the whole array
    // can be walked.
    void TearDown() override {
        for (device& dev : devices_)
            civ_bus_detach(&dev);
        port_reset_rings(slot_);
        engine_timer_pool_init();
        handled_frames = nullptr;
        frame_hook = nullptr;
    }

    // Device i with a CI-V address, on the test port.
    device* Dev(int i, BYTE address) {
        // The entry is wiped, so use an index again only when its device is not attached; the
        // first test reuses index 5 in this way.
        device* dev = &devices_[i];
        std::memset(dev, 0, sizeof *dev);
        dev->port_slot = kSlotIndex + 1;
        dev->Address = address;
        dev->CmdDelay = 60;
        dev->device_number = WORD(i + 1);
        return dev;
    }
    // Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value; after a
    // failed attach the test goes on.
    device* Attached(int i, BYTE address) {
        device* dev = Dev(i, address);
        EXPECT_EQ(civ_bus_attach(dev, record_frame), SCAN_OK);
        return dev;
    }

    // Copies the area without a length check, so it must fit the transmit area. Bytes of an
    // earlier, longer frame stay behind the new one, and the end byte tells the bus where to stop.
    // An `expected` of 0 means that no reply is awaited.
    int Queue(device* dev, const std::string& area, BYTE expected) {
        const Bytes bytes = Hex(area);
        std::memcpy(civ_transmit_area(dev), bytes.data(), bytes.size());
        return civ_bus_queue(dev, nullptr, expected);
    }

    // Takes everything from the transmit ring, as the port thread writes it out.
    std::vector<port_item> TakeSent() {
        // Reads from tx_read and wraps at the ring's size until the count is zero. It does not run
        // the pump, so a frame that waits for room stays queued until the pump or the bus timer
        // runs.
        std::vector<port_item> items;
        port_snapshot& ring = slot_->snapshot;
        while (ring.tx_count > 0) {
            items.push_back(ring.tx_ring[ring.tx_read]);
            ring.tx_read = (ring.tx_read + 1) % ring.tx_size;
            --ring.tx_count;
        }
        return items;
    }
    std::string Sent() { return Render(TakeSent()); }
    // Drops items from the front of the ring to make an exact amount of room, and stops early when
    // the ring is empty.
    void TakeItems(int count) {
        port_snapshot& ring = slot_->snapshot;
        for (; count > 0 && ring.tx_count > 0; --count) {
            ring.tx_read = (ring.tx_read + 1) % ring.tx_size;
            --ring.tx_count;
        }
    }
    // The filler is a data byte of zero, which Render shows as "00", so it can be told from the
    // frames behind it.
    void FillTransmitRing(int count) {
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(port_tx_put(&slot_->snapshot, 0x00), 0);
    }

    // Bytes arriving from the line, handed over as the port thread does.
    void Arrive(const Bytes& bytes) {
        // The bytes go into the ring first and the callback runs afterwards until the ring is
        // empty. A callback that takes nothing ends the loop, which would otherwise spin for ever.
        // With no callback, as during a suspension, the bytes stay in the ring.
        port_snapshot& ring = slot_->snapshot;
        for (BYTE byte : bytes)
            ArriveItem(byte);
        while (ring.rx_count > 0 && slot_->byte_callback) {
            const DWORD before = ring.rx_count;
            slot_->byte_callback(slot_->user_data, slot_->owner);
            if (ring.rx_count >= before) break;
        }
    }
    // Takes a whole item, so a test can send one with flags above the byte, such as 0x0403, which
    // Arrive cannot carry. The callback runs here only when the ring is full, to make room.
    void ArriveItem(port_item item) {
        port_snapshot& ring = slot_->snapshot;
        if (ring.rx_count >= ring.rx_size && slot_->byte_callback)
            slot_->byte_callback(slot_->user_data, slot_->owner);
        ASSERT_LT(ring.rx_count, ring.rx_size);
        ring.rx_ring[ring.rx_write] = item;
        ring.rx_write = (ring.rx_write + 1) % ring.rx_size;
        ++ring.rx_count;
    }

    // One turn of the line: sends what the bus queued, echoes it and lets the stations answer.
    // Answers what was sent.
    std::string Line() {
        // The items are taken before the answers arrive, so a frame that the bus sends because of
        // a reply appears in the next turn's result. An empty result means that the bus had
        // nothing to send.
        const std::vector<port_item> items = TakeSent();
        Bytes wire;
        for (port_item item : items)
            if ((item >> 8) != PORT_ITEM_KIND_PAUSE) wire.push_back(BYTE(item));
        // The echo of the whole turn comes first and the answers follow it. For a Radio at 0x54,
        // "FE FE 54 E0 03 FD" brings back those six bytes and then "FE FE E0 54 03 42 FD". Pauses
        // take no place on the wire.
        Bytes back = wire;
        Bytes frame;
        for (BYTE byte : wire) {
            if (byte == CIV_PREAMBLE) continue;
            frame.push_back(byte);
            if (byte != CIV_END) continue;
            for (const Station& station : stations_)
                if (frame.size() >= 4 && station.address == frame[0]) {
                    const Bytes answer = station.answer(frame);
                    back.insert(back.end(), answer.begin(), answer.end());
                }
            frame.clear();
        }
        Arrive(back);
        return Render(items);
    }

    // Moves the clock on in engine-tick steps, running the timers as the port thread does.
    void Run(DWORD milliseconds) {
        // Time moves in steps of 2 ms with the due timers run after each, so an odd length rounds
        // up: Run(5) advances 6 ms.
        for (DWORD step = 0; step < milliseconds; step += 2) {
            clock_.Advance(2);
            engine_timer_run_due();
        }
    }

    std::vector<std::string> FramesOf(const device* dev) const {
        std::vector<std::string> frames;
        for (const HandledFrame& handled : handled_)
            if (handled.dev == dev) frames.push_back(handled.frame);
        return frames;
    }
    // The bus keeps the send time in driver_word: the tick of queueing plus the pauses in the
    // frame and any gap before it. The reply time-out counts from there.
    DWORD SendTime(const device* dev) const { return dev->driver_word; }
    // Runs the pump at a given tick, as a received byte would.
    void PumpAt(DWORD tick) {
        // Sets the clock without running timers, so whatever happens at this tick is the pump's
        // doing and not the bus timer's.
        clock_.SetTick(tick);
        civ_bus_pump(slot_->user_data, slot_->owner);
    }

    port_slot* slot_ = nullptr;
    // One more than the five radios a bus takes, so that a sixth can be refused. The entries start
    // zeroed because TearDown also detaches those a test never set up.
    std::array<device, 6> devices_{};
    std::vector<Station> stations_;
    std::vector<HandledFrame> handled_;
    std::function<void(device*, const BYTE*, int)> hook_;
};

TEST_F(CivBusTest, AttachAnswersItsStatusesAndDetachCountsTheRadiosLeft) {
    device* no_port = Dev(5, 0x10);
    no_port->port_slot = 0;
    EXPECT_EQ(civ_bus_attach(no_port, record_frame), SCAN_E_CIV_NO_PORT);
    EXPECT_EQ(civ_bus_state(no_port), -1);

    device* radios[5];
    for (int i = 0; i < 5; ++i)
        radios[i] = Attached(i, BYTE(0x50 + i));
    device* sixth = Dev(5, 0x60);
    EXPECT_EQ(civ_bus_attach(sixth, record_frame), SCAN_E_CIV_BUS_FULL);
    EXPECT_EQ(civ_bus_state(sixth), -1);
    EXPECT_EQ(Queue(sixth, "FE FE 60 E0 03 FD", 0x03), -1);

    // The pump is the port's receive callback and the idle timer runs.
    EXPECT_EQ(slot_->byte_callback, &civ_bus_pump);
    civ_bus_block* block = civ_bus_of(radios[0]);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(slot_->user_data, block);
    EXPECT_NE(block->bus_timer, nullptr);

    // Detach answers the number of radios left on the bus, or -1 when the device was not on it.
    EXPECT_EQ(civ_bus_detach(radios[2]), 4);
    EXPECT_EQ(civ_bus_detach(radios[2]), -1);
    // With radio 2 gone there is a free entry, and special addressing takes 0x51 out of the
    // address table. The refusal below can then come only from finding the device itself already
    // attached.
    ASSERT_EQ(civ_bus_set_addressing(radios[1], 1), 0); // its own address no longer in the table
    EXPECT_EQ(civ_bus_attach(radios[1], record_frame), SCAN_E_CIV_ADDRESS_USED) << "attached twice";
    EXPECT_EQ(civ_bus_state(radios[2]), -1);
    // Address 0x53 still belongs to radios[3] and an entry is free, so the refusal is about the
    // address and not about a full bus.
    device* same_address = Dev(5, 0x53);
    EXPECT_EQ(civ_bus_attach(same_address, record_frame), SCAN_E_CIV_ADDRESS_USED);
    EXPECT_EQ(civ_bus_state(same_address), -1);
    // The freed address and entry can be taken again.
    EXPECT_EQ(civ_bus_attach(Dev(5, 0x52), record_frame), SCAN_OK);

    EXPECT_EQ(civ_bus_detach(&devices_[5]), 4);
    for (int i : {0, 1, 3})
        civ_bus_detach(radios[i]);
    EXPECT_EQ(civ_bus_detach(radios[4]), 0);
    // The last radio stops the timer; the pump stays the callback.
    EXPECT_EQ(block->bus_timer, nullptr);
    // With no timer scheduled, engine_timer_next_wait answers the limit it was given.
    EXPECT_EQ(engine_timer_next_wait(5000), 5000u);
    EXPECT_EQ(slot_->byte_callback, &civ_bus_pump);
}

TEST_F(CivBusTest, EchoReachesTheHandlerButOnlyTheReplyEndsTheWait) {
    device* radio = Attached(0, 0x54);
    ASSERT_EQ(Queue(radio, "FE FE 54 E0 03 FD", 0x03), 0);
    EXPECT_EQ(radio->reply_flag, 0x03);
    EXPECT_EQ(SendTime(radio), 1000u);
    EXPECT_EQ(civ_bus_state(radio), 1);

    EXPECT_EQ(Sent(), "FE FE 54 E0 03 FD");
    // The echo carries the awaited command 0x03 as well, so the command alone cannot end the wait:
    // the addresses must also show a frame from 0x54 to the controller at 0xE0.
    Arrive(Hex("FE FE 54 E0 03 FD"));
    EXPECT_EQ(civ_bus_state(radio), 1) << "the echo of our own frame ended the wait";
    Arrive(Hex("FE FE E0 54 03 00 25 01 45 01 FD"));
    EXPECT_EQ(civ_bus_state(radio), 0);
    EXPECT_EQ(FramesOf(radio), (std::vector<std::string>{"54 E0 03 FD", "E0 54 03 00 25 01 45 01 FD"}));
}

TEST_F(CivBusTest, FramesGoToTheRadioTheyName) {
    device* first = Attached(0, 0x54);
    device* second = Attached(1, 0x60);
    civ_bus_detach(Attached(2, 0x70)); // leaves a free entry before the others' addresses
    struct Case {
        const char* what;
        const char* line;
        const device* to; // null: nobody
    };
    const Case cases[] = {
        {"answer to the controller", "FE FE E0 60 00 00 25 01 45 01 FD", second},
        {"broadcast from a radio", "FE FE 00 54 00 00 25 01 45 01 FD", first},
        {"our own frame to a radio", "FE FE 60 E0 03 FD", second},
        {"a station not attached", "FE FE E0 70 FB FD", nullptr},
        {"between two other stations", "FE FE 12 34 FB FD", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        handled_.clear();
        Arrive(Hex(c.line));
        if (!c.to) {
            EXPECT_TRUE(handled_.empty());
            continue;
        }
        ASSERT_EQ(handled_.size(), 1u);
        EXPECT_EQ(handled_[0].dev, c.to);
        // Six characters, "FE FE ", are cut off because the handler gets the frame without its
        // preamble.
        EXPECT_EQ(handled_[0].frame, HexOf(Hex(c.line)).substr(6));
    }
}

TEST_F(CivBusTest, BrokenReceivedFramesAreDroppedAndTheNextOneComesThrough) {
    device* radio = Attached(0, 0x54);
    const Bytes good = Hex("FE FE E0 54 FB FD");
    struct Case {
        const char* what;
        std::vector<port_item> before;
    };
    std::vector<port_item> too_long = {0xE0, 0x54, 0x1A};
    // Grows the three bytes past CIV_FRAME_MAX with 0x41 and adds no end byte, so the good frame's
    // preamble has to bring the receiver back in step.
    too_long.resize(CIV_FRAME_MAX + 5, 0x41);
    const Case cases[] = {
        {"cut by a preamble", {0xE0, 0x54, 0x03, 0x00}},
        {"cut by a collision", {0xE0, 0x54, 0x03, CIV_COLLISION, 0xFD}},
        {"line error", {0xE0, 0x54, port_item(0x0400 | 0x03), 0xFD}},
        {"too short to be a frame", {0xE0, 0xFD}},
        {"longer than 200 bytes", too_long},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        handled_.clear();
        for (port_item item : c.before)
            ArriveItem(item);
        Arrive(good);
        EXPECT_EQ(FramesOf(radio), std::vector<std::string>{"E0 54 FB FD"});
    }
}

TEST_F(CivBusTest, CollisionLeavesTheWaitToTimeOutAndTheResentFrameIsAnswered) {
    device* radio = Attached(0, 0x54);
    const char* read = "FE FE 54 E0 03 FD";
    ASSERT_EQ(Queue(radio, read, 0x03), 0);
    EXPECT_EQ(Sent(), read);
    // Another controller talked at the same time: the echo is jammed.
    Arrive(Hex("FE FE 54 E0 FC FC FC"));
    EXPECT_TRUE(handled_.empty());
    EXPECT_EQ(civ_bus_state(radio), 1);

    // No bytes arrive, so only the bus timer can notice the time-out; the run has to cover the 200
    // ms and the timer's next turn. State 0 afterwards shows that the bus does not send the frame
    // again by itself.
    Run(260);
    ASSERT_EQ(civ_bus_state(radio), 0);
    // The driver's own time-out sends it again; this time the radio answers.
    stations_.push_back(Radio(0x54));
    ASSERT_EQ(Queue(radio, read, 0x03), 0);
    EXPECT_EQ(Line(), read);
    EXPECT_EQ(civ_bus_state(radio), 0);
    EXPECT_EQ(FramesOf(radio), (std::vector<std::string>{"54 E0 03 FD", "E0 54 03 42 FD"}));
}

TEST_F(CivBusTest, WaitEndsTwoHundredMillisecondsAfterTheFrameAndItsPausesWentOut) {
    device* radio = Attached(0, 0x54);
    device* other = Attached(1, 0x60);
    struct Case {
        const char* area;
        DWORD pauses;
        const char* sent;
    };
    // F9 is followed by a pause in milliseconds, and the pauses of one frame add up: 0x0A and 0x14
    // in the last row are 10 + 20 = 30 ms.
    const Case cases[] = {
        {"FE FE 54 E0 03 FD", 0, "FE FE 54 E0 03 FD"},
        {"F9 64 FE FE 54 E0 03 FD", 100, "(100 ms) FE FE 54 E0 03 FD"},
        {"F9 0A FE FE 54 E0 F9 14 03 FD", 30, "(10 ms) FE FE 54 E0 (20 ms) 03 FD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        const DWORD start = clock_.Tick();
        ASSERT_EQ(Queue(radio, c.area, 0x03), 0);
        EXPECT_EQ(SendTime(radio), start + c.pauses);
        ASSERT_EQ(Queue(other, "FE FE 60 E0 03 FD", 0x03), 0);
        EXPECT_EQ(civ_bus_state(other), 1);

        // The limit itself still counts as waiting. In the first row the frame is sent at 1000, so
        // a pump at 1200 keeps waiting and one at 1201 gives up and sends the other radio's frame.
        PumpAt(start + c.pauses + CIV_REPLY_TIMEOUT_MS);
        EXPECT_EQ(Sent(), c.sent) << "gave up at 200 ms";
        PumpAt(start + c.pauses + CIV_REPLY_TIMEOUT_MS + 1);
        EXPECT_EQ(Sent(), "FE FE 60 E0 03 FD");
        // The next frame's wait runs on the bus timer alone.
        EXPECT_EQ(civ_bus_state(other), 1);
        Run(250);
        EXPECT_EQ(civ_bus_state(other), 0);
        EXPECT_EQ(civ_bus_state(radio), 0);
    }
}

TEST_F(CivBusTest, OneFrameAtATimeLowerEntryFirst) {
    stations_ = {Radio(0x54), Radio(0x60)};
    device* first = Attached(0, 0x54);
    device* second = Attached(1, 0x60);
    ASSERT_EQ(Queue(second, "FE FE 60 E0 03 FD", 0x03), 0); // the bus is idle: it leaves at once
    ASSERT_EQ(Queue(first, "FE FE 54 E0 04 FD", 0x04), 0);
    ASSERT_EQ(Queue(second, "FE FE 60 E0 15 02 FD", 0x15), 0);
    EXPECT_EQ(civ_bus_state(first), 1);

    std::vector<std::string> turns;
    // Each reply ends a wait and lets the pump put the next frame in the ring for the following
    // turn. The fourth turn shows that nothing is left or sent twice.
    for (int turn = 0; turn < 4; ++turn)
        turns.push_back(Line());
    EXPECT_EQ(turns, (std::vector<std::string>{"FE FE 60 E0 03 FD", "FE FE 54 E0 04 FD",
                                               "FE FE 60 E0 15 02 FD", ""}));
    EXPECT_EQ(civ_bus_state(first), 0);
    EXPECT_EQ(civ_bus_state(second), 0);
    EXPECT_EQ(FramesOf(second), (std::vector<std::string>{"60 E0 03 FD", "E0 60 03 42 FD", "60 E0 15 02 FD",
                                                          "E0 60 15 42 FD"}));
}

TEST_F(CivBusTest, FramesQueuedBeforeTheFirstLeavesAreAllSentInOrder) {
    stations_ = {Radio(0x54), Radio(0x60)};
    device* busy = Attached(0, 0x54);
    device* radio = Attached(1, 0x60);
    ASSERT_EQ(Queue(busy, "FE FE 54 E0 03 FD", 0x03), 0);
    // A setting, then a request built in the same area while the setting still waits.
    ASSERT_EQ(Queue(radio, "FE FE 60 E0 05 00 25 01 45 01 FD", 0xFB), 0);
    // The second frame overwrites the transmit area, so the bus must have copied the first when it
    // was queued. The awaited reply goes with each frame too: 0xFB has to end the first wait and
    // 0x03 the second, although reply_flag already shows the latest.
    ASSERT_EQ(Queue(radio, "FE FE 60 E0 03 FD", 0x03), 0);
    EXPECT_EQ(radio->reply_flag, 0x03);

    std::vector<std::string> turns;
    for (int turn = 0; turn < 4; ++turn)
        turns.push_back(Line());
    EXPECT_EQ(turns, (std::vector<std::string>{"FE FE 54 E0 03 FD", "FE FE 60 E0 05 00 25 01 45 01 FD",
                                               "FE FE 60 E0 03 FD", ""}));
    EXPECT_EQ(civ_bus_state(radio), 0);
}

TEST_F(CivBusTest, AFullQueueRefusesTheNextFrameAndKeepsWhatItHolds) {
    device* busy = Attached(0, 0x54); // no station answers it
    device* radio = Attached(1, 0x60);
    ASSERT_EQ(Queue(busy, "FE FE 54 E0 03 FD", 0x03), 0);
    const std::vector<std::string> queued = {"FE FE 60 E0 14 01 00 00 FD", "FE FE 60 E0 14 01 00 01 FD",
                                             "FE FE 60 E0 14 01 00 02 FD", "FE FE 60 E0 14 01 00 03 FD"};
    // The four frames above must fill the queue exactly for the fifth to be the one refused; a
    // change of depth has to change the list.
    static_assert(CIV_QUEUE_DEPTH == 4);
    for (const std::string& frame : queued)
        ASSERT_EQ(Queue(radio, frame, 0xFB), 0);
    EXPECT_EQ(Queue(radio, "FE FE 60 E0 19 00 FD", 0x19), -1);
    EXPECT_EQ(radio->reply_flag, 0xFB) << "a refused frame changed the awaited reply";

    EXPECT_EQ(Sent(), "FE FE 54 E0 03 FD");
    // Only the second radio gets a station, and the busy radio's frame has already been taken off
    // the ring unanswered, so its wait can end only by time-out.
    stations_ = {Radio(0x60)};
    Run(260); // the busy radio's wait times out
    std::vector<std::string> turns;
    for (int turn = 0; turn < CIV_QUEUE_DEPTH; ++turn)
        turns.push_back(Line());
    EXPECT_EQ(turns, queued);
    EXPECT_EQ(civ_bus_state(radio), 0);
}

TEST_F(CivBusTest, AFrameAwaitingNoReplyDoesNotHoldTheBus) {
    stations_ = {Radio(0x54)};
    device* busy = Attached(0, 0x54);
    device* quiet = Attached(1, 0x60);
    device* asking = Attached(2, 0x62);
    ASSERT_EQ(Queue(busy, "FE FE 54 E0 03 FD", 0x03), 0);
    // An expected reply of 0 means that the frame is finished once it is in the ring, so the pump
    // goes on to the next radio in the same run.
    ASSERT_EQ(Queue(quiet, "FE FE 60 E0 18 01 FD", 0), 0);
    ASSERT_EQ(Queue(asking, "FE FE 62 E0 19 00 FD", 0x19), 0);
    EXPECT_EQ(civ_bus_state(quiet), 1);

    EXPECT_EQ(Line(), "FE FE 54 E0 03 FD");
    // The reply freed the bus, and both waiting frames left in that one run.
    EXPECT_EQ(Sent(), "FE FE 60 E0 18 01 FD FE FE 62 E0 19 00 FD");
    EXPECT_EQ(civ_bus_state(asking), 1);
}

TEST_F(CivBusTest, OutputAreaPausesAndInnerEnds) {
    device* radio = Attached(0, 0x54);
    struct Case {
        const char* what;
        const char* area;
        const char* sent;
    };
    // In the area FF stands for an inner end byte and F9 takes the next byte as its duration. F9
    // 32 is thus 50 ms, and in F9 FD the second byte is the number 253, not the end of the frame.
    const Case cases[] = {
        {"one frame", "FE FE 54 E0 03 FD", "FE FE 54 E0 03 FD"},
        {"what follows the end stays", "FE FE 54 E0 03 FD 11 22", "FE FE 54 E0 03 FD"},
        {"an inner end goes out as FD", "FE FE 54 E0 18 01 FF FE FE 54 E0 03 FD",
         "FE FE 54 E0 18 01 FD FE FE 54 E0 03 FD"},
        {"a pause inside", "FE FE 54 E0 18 01 FF F9 32 FE FE 54 E0 03 FD",
         "FE FE 54 E0 18 01 FD (50 ms) FE FE 54 E0 03 FD"},
        {"a leading pause", "F9 14 FE FE 54 E0 03 FD", "(20 ms) FE FE 54 E0 03 FD"},
        {"a pause of FD ms does not end the area", "F9 FD FE FE 54 E0 03 FD", "(253 ms) FE FE 54 E0 03 FD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Queue(radio, c.area, 0), 0);
        // Reading the items also empties the ring, so the next frame from the same radio needs no
        // gap and the rows stay independent.
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(civ_bus_state(radio), 0);
    }

    // An area without an end byte would send past its end: refused, nothing queued.
    std::memset(civ_transmit_area(radio), 0x41, CIV_FRAME_MAX);
    EXPECT_EQ(civ_bus_queue(radio, nullptr, 0x03), -1);
    // A pause marker in the last byte has its duration outside the area, so the search for the end
    // must not step over the border there.
    civ_transmit_area(radio)[CIV_FRAME_MAX - 1] = CIV_AREA_PAUSE;
    EXPECT_EQ(civ_bus_queue(radio, nullptr, 0x03), -1);
    EXPECT_EQ(civ_bus_state(radio), 0);
    EXPECT_EQ(Sent(), "");
}

TEST_F(CivBusTest, BackToBackFramesOfOneRadioGetAGapWhileTheFirstIsLeaving) {
    device* first = Attached(0, 0x54);
    device* second = Attached(1, 0x60);
    ASSERT_EQ(Queue(first, "FE FE 54 E0 18 01 FD", 0), 0);
    ASSERT_EQ(Queue(first, "FE FE 54 E0 03 FD", 0), 0);
    // The gap counts as a pause, so the second frame's send time moves back by it and its reply
    // would get the full time-out.
    EXPECT_EQ(SendTime(first), clock_.Tick() + CIV_SAME_RADIO_GAP_MS);
    ASSERT_EQ(Queue(second, "FE FE 60 E0 03 FD", 0), 0);
    EXPECT_EQ(Sent(), "FE FE 54 E0 18 01 FD (5 ms) FE FE 54 E0 03 FD FE FE 60 E0 03 FD");

    // Once the line has taken the first, the next needs no gap.
    ASSERT_EQ(Queue(second, "FE FE 60 E0 04 FD", 0), 0);
    EXPECT_EQ(Sent(), "FE FE 60 E0 04 FD");
}

TEST_F(CivBusTest, AFrameWaitsUntilItFitsTheTransmitRingWhole) {
    Attached(0, 0x50);
    device* radio = Attached(1, 0x54);       // not the last radio sent: no gap for its first frame
    const char* frame = "FE FE 54 E0 03 FD"; // six items
    FillTransmitRing(PORT_RING_SIZE - 5);
    ASSERT_EQ(Queue(radio, frame, 0), 0);
    // State 2 means that the bus is free but the frame has not left, here because six items do not
    // fit five free places; 1 would mean that the bus is busy. The unchanged count shows that no
    // part of the frame was written.
    EXPECT_EQ(civ_bus_state(radio), 2);
    EXPECT_EQ(slot_->snapshot.tx_count, DWORD(PORT_RING_SIZE - 5));

    TakeItems(1);
    Run(250); // the bus timer tries again
    EXPECT_EQ(civ_bus_state(radio), 0);
    EXPECT_EQ(slot_->snapshot.tx_count, DWORD(PORT_RING_SIZE));

    // Again from the same radio while bytes wait: the gap needs one item more.
    ASSERT_EQ(Queue(radio, frame, 0), 0);
    // Six places would hold the frame alone, but its pause item makes seven, so it waits until one
    // more is taken.
    TakeItems(6);
    Run(250);
    EXPECT_EQ(civ_bus_state(radio), 2) << "sent without room for its gap";
    TakeItems(1);
    Run(250);
    EXPECT_EQ(civ_bus_state(radio), 0);
    const std::string sent = Sent();
    const std::string tail = "00 FE FE 54 E0 03 FD (5 ms) FE FE 54 E0 03 FD";
    ASSERT_GE(sent.size(), tail.size());
    EXPECT_EQ(sent.substr(sent.size() - tail.size()), tail);
}

TEST_F(CivBusTest, SuspendLendsThePortAndResumeTakesItBack) {
    stations_ = {Radio(0x54)};
    device* radio = Attached(0, 0x54);
    device* other = Attached(1, 0x60);
    civ_bus_block* block = civ_bus_of(radio);
    ASSERT_EQ(Queue(radio, "FE FE 54 E0 03 FD", 0x03), 0);
    // A suspension is refused while a reply is awaited, because that reply would reach the driver
    // borrowing the port. A frame that is merely queued, as below, does not prevent it.
    EXPECT_EQ(civ_bus_suspend(radio), -1) << "suspended with a frame in flight";
    Line();
    // A frame that does not fit the ring yet waits through the suspension.
    FillTransmitRing(PORT_RING_SIZE);
    ASSERT_EQ(Queue(other, "FE FE 60 E0 18 01 FD", 0), 0);

    ASSERT_EQ(civ_bus_suspend(other), 0);
    EXPECT_EQ(slot_->byte_callback, nullptr);
    EXPECT_EQ(slot_->user_data, nullptr);
    EXPECT_EQ(engine_timer_next_wait(5000), 5000u);
    EXPECT_EQ(civ_bus_state(radio), 1);
    EXPECT_EQ(civ_bus_state(other), 1);
    EXPECT_EQ(civ_bus_suspend(radio), -1);
    EXPECT_EQ(Queue(radio, "FE FE 54 E0 03 FD", 0x03), -1);
    EXPECT_EQ(civ_bus_set_addressing(radio, 1), -1);
    EXPECT_EQ(civ_bus_abandon_wait(radio), -1);
    // A radio joining meanwhile does not take the port from the driver that holds it.
    Attached(2, 0x62);
    EXPECT_EQ(slot_->byte_callback, nullptr);

    // Makes room in the ring, so the silence that follows can only come from the suspension and
    // not from a lack of space.
    TakeSent();
    Run(500);
    EXPECT_EQ(Sent(), "") << "the bus wrote while suspended";

    // The other radio asked for the suspension: any attached radio may end it, but only once.
    // Resume also runs the pump, so the waiting frame is in the ring before the clock moves.
    ASSERT_EQ(civ_bus_resume(radio), 0);
    EXPECT_EQ(civ_bus_resume(radio), -1);
    EXPECT_EQ(slot_->byte_callback, &civ_bus_pump);
    EXPECT_EQ(slot_->user_data, block);
    EXPECT_EQ(Sent(), "FE FE 60 E0 18 01 FD");
    EXPECT_EQ(engine_timer_next_wait(5000), CIV_IDLE_PERIOD_MS);
    EXPECT_EQ(civ_bus_state(other), 0);
    ASSERT_EQ(Queue(radio, "FE FE 54 E0 03 FD", 0x03), 0);
    EXPECT_EQ(Line(), "FE FE 54 E0 03 FD");
    EXPECT_EQ(civ_bus_state(radio), 0);
}

TEST_F(CivBusTest, SpecialAddressingFollowsTheClonePair) {
    device* radio = Attached(0, 0x54);
    ASSERT_EQ(civ_bus_set_addressing(radio, 1), 0);
    // Under special addressing the radio is 0xEE and the controller 0xEF. The echo is therefore
    // addressed to EE from EF, and the reply that ends the wait runs the other way.
    ASSERT_EQ(Queue(radio, "FE FE EE EF E4 FD", 0xE4), 0);
    EXPECT_EQ(Sent(), "FE FE EE EF E4 FD");
    Arrive(Hex("FE FE EE EF E4 FD"));
    EXPECT_EQ(civ_bus_state(radio), 1) << "the echo from 0xEF ended the wait";
    Arrive(Hex("FE FE E0 54 FB FD")); // the normal address is no longer this radio's
    Arrive(Hex("FE FE EF EE E4 01 FD"));
    EXPECT_EQ(civ_bus_state(radio), 0);
    EXPECT_EQ(FramesOf(radio), (std::vector<std::string>{"EE EF E4 FD", "EF EE E4 01 FD"}));

    ASSERT_EQ(civ_bus_set_addressing(radio, 0), 0);
    handled_.clear();
    Arrive(Hex("FE FE E0 54 FB FD"));
    EXPECT_EQ(FramesOf(radio), std::vector<std::string>{"E0 54 FB FD"});
}

TEST_F(CivBusTest, AnAbandonedWaitOrADetachedRadioLetsTheNextFrameGo) {
    device* busy = Attached(0, 0x54);
    device* other = Attached(1, 0x60);
    ASSERT_EQ(Queue(busy, "FE FE 54 E0 03 FD", 0x03), 0);
    ASSERT_EQ(Queue(other, "FE FE 60 E0 03 FD", 0x03), 0);
    EXPECT_EQ(Sent(), "FE FE 54 E0 03 FD");

    ASSERT_EQ(civ_bus_abandon_wait(busy), 0);
    EXPECT_EQ(Sent(), "FE FE 60 E0 03 FD");
    // The late answer to the abandoned frame is not the other radio's reply.
    Arrive(Hex("FE FE E0 54 03 42 FD"));
    EXPECT_EQ(civ_bus_state(other), 1);

    ASSERT_EQ(Queue(busy, "FE FE 54 E0 04 FD", 0x04), 0);
    EXPECT_EQ(civ_bus_state(busy), 1);
    // Detaching ends the departed radio's wait but sends nothing itself, unlike abandoning a wait.
    // The next frame stays in state 2 until the bus timer runs the pump.
    EXPECT_EQ(civ_bus_detach(other), 1);
    EXPECT_EQ(civ_bus_state(busy), 2);
    Run(60);
    EXPECT_EQ(Sent(), "FE FE 54 E0 04 FD");
}

TEST_F(CivBusTest, AHandlerMayQueueItsNextFrameWhileTheFrameItWasGivenStaysIntact) {
    stations_ = {{0x54, [](const Bytes& frame) {
                      Bytes answer = Hex("FE FE E0 54 FB FD");
                      if (frame[2] == 0x05) { // then a transceive frame, as the radio reports it
                          const Bytes report = Hex("FE FE 00 54 00 00 25 01 45 01 FD");
                          answer.insert(answer.end(), report.begin(), report.end());
                      }
                      return answer;
                  }}};
    device* radio = Attached(0, 0x54);
    bool intact = true;
    hook_ = [&](device* dev, const BYTE* frame, int length) {
        // Compares the frame with a copy taken before the hook queued another, since queueing must
        // not reuse the buffer the handler is reading. The station's report follows 0xFB in the
        // same batch, so the handler's new frame is queued while received bytes still wait.
        const Bytes before(frame, frame + length);
        if (HexOf(before) == "E0 54 FB FD") {
            EXPECT_EQ(Queue(dev, "FE FE 54 E0 18 01 FD", 0xFB), 0);
        }
        intact = intact && Bytes(frame, frame + length) == before;
    };
    ASSERT_EQ(Queue(radio, "FE FE 54 E0 05 00 25 01 45 01 FD", 0xFB), 0);
    EXPECT_EQ(Line(), "FE FE 54 E0 05 00 25 01 45 01 FD");
    EXPECT_EQ(Line(), "FE FE 54 E0 18 01 FD");
    EXPECT_TRUE(intact);
    EXPECT_EQ(FramesOf(radio),
              (std::vector<std::string>{"54 E0 05 00 25 01 45 01 FD", "E0 54 FB FD",
                                        "00 54 00 00 25 01 45 01 FD", "54 E0 18 01 FD", "E0 54 FB FD"}));
}

// The same bus on a real port: two radios share one fake serial line served by the port thread,
// which calls the pump as the port's receive callback.
class CivBusPortThreadTest : public PortTest {
protected:
    CivBusPortThreadTest() {
        handled_frames = &handled_;
        frame_hook = &hook_;
    }
    // The port thread runs the pump under the engine lock, so the radios are detached while
    // holding it. The handler's pointers are cleared only afterwards, when no frame can reach
    // record_frame any more.
    ~CivBusPortThreadTest() override {
        {
            EngineMutexLock lock(INFINITE);
            for (auto& dev : devices_)
                civ_bus_detach(dev.get());
        }
        handled_frames = nullptr;
        frame_hook = nullptr;
    }

    device* NewRadio(const char* port_name, BYTE address) {
        device* dev = NewSerialDevice(port_name);
        dev->Share = 0xFF;
        dev->Address = address;
        return dev;
    }
    // Works like the other fixture's Queue, but the caller must hold the engine lock because the
    // port thread uses the same bus.
    int Queue(device* dev, const std::string& area, BYTE expected) {
        const Bytes bytes = Hex(area);
        std::memcpy(civ_transmit_area(dev), bytes.data(), bytes.size());
        return civ_bus_queue(dev, nullptr, expected);
    }
    static std::string Wire(const char* hex) {
        const Bytes bytes = Hex(hex);
        // Built from a range, so a zero byte such as the one in "19 00" stays in the string
        // instead of ending it.
        return std::string(bytes.begin(), bytes.end());
    }

    std::vector<HandledFrame> handled_;
    std::function<void(device*, const BYTE*, int)> hook_;
};

TEST_F(CivBusPortThreadTest, TwoRadiosOnOneSerialPortEachGetTheirReply) {
    fake_port fake("civ");
    MapCom("COM5", fake.DevicePath());
    device* first = NewRadio("COM5", 0x54);
    device* second = NewRadio("COM5", 0x60);
    ASSERT_EQ(Open(first, true), SCAN_OK);
    ASSERT_EQ(Open(second, true), SCAN_OK);

    // The far end echoes each frame, as the one-wire line does, and the radio answers.
    PeerScript script;
    // The peer sends each echo and its answer in one piece. The second frame can reach it only
    // after the first reply has ended the wait, so the script also checks that the radios take
    // turns.
    script.Expect(Wire("FE FE 54 E0 03 FD"))
        .Reply(Wire("FE FE 54 E0 03 FD FE FE E0 54 03 00 25 01 45 01 FD"))
        .Expect(Wire("FE FE 60 E0 19 00 FD"))
        .Reply(Wire("FE FE 60 E0 19 00 FD FE FE E0 60 19 00 4A FD"));
    ScriptedPeer peer(fake.PeerFd(), script);
    {
        // One hold of the lock covers both attaches and both frames. The port thread cannot handle
        // a reply in between, which makes the second radio's state 1 certain. The lock has to be
        // released before the peer is waited for.
        EngineMutexLock lock(INFINITE);
        ASSERT_EQ(civ_bus_attach(first, record_frame), SCAN_OK);
        ASSERT_EQ(civ_bus_attach(second, record_frame), SCAN_OK);
        ASSERT_EQ(Queue(first, "FE FE 54 E0 03 FD", 0x03), 0);
        ASSERT_EQ(Queue(second, "FE FE 60 E0 19 00 FD", 0x19), 0);
        EXPECT_EQ(civ_bus_state(second), 1);
    }
    EXPECT_TRUE(peer.Passed(3000));
    // The peer has passed once it has sent its last bytes, but the port thread may still be
    // reading them. Four records are due: an echo and a reply for each radio.
    ASSERT_TRUE(WaitUntil([&] { return handled_.size() == 4; }));
    EngineMutexLock lock(INFINITE);
    EXPECT_EQ(civ_bus_state(first), 0);
    EXPECT_EQ(civ_bus_state(second), 0);
    const std::vector<std::pair<const device*, std::string>> expected = {
        {first, "54 E0 03 FD"},
        {first, "E0 54 03 00 25 01 45 01 FD"},
        {second, "60 E0 19 00 FD"},
        {second, "E0 60 19 00 4A FD"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(handled_[i].dev, expected[i].first) << i;
        EXPECT_EQ(handled_[i].frame, expected[i].second) << i;
    }
}

} // namespace
