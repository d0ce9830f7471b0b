// A fake system for the USB receiver lookup: the sysfs USB device list under <root>/sys and
// the serial port entries under <root>/dev (with dev/serial/by-id), as the kernel shows them.
//
//   FakeUsbTree tree(home_.Root());
//   tree.AddUsbDevice("1-2", "10c4", "ea60", "IC-PCR2500 0042", 2);
//   tree.AddInterface("1-2", 0, "ttyUSB1", radio.PortPath()); // dev/ttyUSB1 leads to the radio
//   tree.AddInterface("1-2", 1, "");
//   tree.LinkById("usb-Icom_PCR2500-if00-port0", "ttyUSB1");
//
// A root hub (1d6b:0002) is always listed, as on every system.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class FakeUsbTree {
public:
    explicit FakeUsbTree(const std::string& root) : sysfs_(root + "/sys"), dev_(root + "/dev") {
        MakeFolders(sysfs_ + "/bus/usb/devices");
        MakeFolders(dev_ + "/serial/by-id");
        AddUsbDevice("usb1", "1d6b", "0002", "", 1);
    }

    const std::string& Sysfs() const { return sysfs_; }
    const std::string& Dev() const { return dev_; }
    std::string Device(const std::string& name) const { return sysfs_ + "/bus/usb/devices/" + name; }

    // A USB device (an empty serial writes no serial file).
    void AddUsbDevice(const std::string& name, const std::string& vendor, const std::string& product,
                      const std::string& serial, int interfaces) const {
        const std::string folder = Device(name);
        MakeFolders(folder);
        Put(folder + "/idVendor", vendor);
        Put(folder + "/idProduct", product);
        Put(folder + "/bNumInterfaces", std::to_string(interfaces));
        if (!serial.empty()) Put(folder + "/serial", serial);
    }

    // Interface n of the device, with a serial port when `tty` is given: its dev entry is a
    // plain file, or a link to `target` (the port a test's radio listens on). False when the
    // link could not be made.
    bool AddInterface(const std::string& name, int n, const std::string& tty,
                      const std::string& target = "") const {
        const std::string interface = Device(name) + "/" + name + ":1." + std::to_string(n);
        MakeFolders(interface);
        char number[8];
        std::snprintf(number, sizeof number, "%02d", n);
        Put(interface + "/bInterfaceNumber", number);
        if (tty.empty()) return true;
        MakeFolders(interface + "/" + tty);
        const std::string entry = dev_ + "/" + tty;
        if (!target.empty()) return symlink(target.c_str(), entry.c_str()) == 0;
        Put(entry, "");
        return true;
    }

    // A stable name in dev/serial/by-id for the port `tty`; false when it could not be made.
    bool LinkById(const std::string& link, const std::string& tty) const {
        return symlink(("../../" + tty).c_str(), (ById() + "/" + link).c_str()) == 0;
    }
    std::string ById() const { return dev_ + "/serial/by-id"; }

    static void MakeFolders(const std::string& path) {
        for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
            mkdir(path.substr(0, slash).c_str(), 0700);
            if (slash == std::string::npos) break;
        }
    }

private:
    static void Put(const std::string& path, const std::string& text) {
        std::ofstream out(path);
        out << text << "\n";
    }

    std::string sysfs_;
    std::string dev_;
};
