#pragma once
// The name this device writes its to-dos and note revisions under, and the
// one it wrote under before (empty: none), whose revisions are still its own.

#include <string>
#include <utility>

struct DeviceIdentity {
    DeviceIdentity(std::string id, std::string formerID = {}) : id(std::move(id)), formerID(std::move(formerID)) {}
    DeviceIdentity(const char* id) : id(id) {}

    std::string id;
    std::string formerID;
};
