// A serial adapter for pulled-cable tests: its stable name (a link to an emulator's
// pseudo-terminal, as /dev/serial/by-id gives one) points at the device while it is plugged in,
// and is gone while it is not. Pulling ends the device, so the open port hangs up and a new open
// finds nothing; plugging in starts a new one behind the same name.
//
//   SerialAdapter<PcrEmulator> radio("PCR1000", [] { return std::make_unique<PcrEmulator>(9600); });
//   radio.PlugIn();  ...  radio.Pull();  ...  radio.PlugIn();
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

template <class Device> class SerialAdapter {
public:
    using Make = std::function<std::unique_ptr<Device>()>;

    SerialAdapter(const std::string& model, Make make) : make_(std::move(make)) {
        char folder[] = "/tmp/veltrim-adapter-XXXXXX";
        if (::mkdtemp(folder)) folder_ = folder;
        name_ = folder_ + "/usb-" + model + "-if00";
    }
    ~SerialAdapter() {
        device_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    SerialAdapter(const SerialAdapter&) = delete;
    SerialAdapter& operator=(const SerialAdapter&) = delete;

    const std::string& Name() const { return name_; }
    Device* Plugged() const { return device_.get(); }

    void PlugIn() {
        device_ = make_();
        std::error_code error;
        std::filesystem::remove(name_, error);
        std::filesystem::create_symlink(device_->PortPath(), name_, error);
        EXPECT_FALSE(error) << error.message();
    }
    void Pull() {
        if (device_) device_->Vanish();
        std::error_code ignored;
        std::filesystem::remove(name_, ignored);
        device_.reset();
    }

private:
    Make make_;
    std::string folder_;
    std::string name_;
    std::unique_ptr<Device> device_;
};
