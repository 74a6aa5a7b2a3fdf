#include "Hash.h"

#include "Prop.h"

#include <array>
#include <memory>

namespace Data::Mission::ACT {

namespace {

// Every slot is empty but those of the known kinds; the prototypes go with the table.
class Declaration {
public:
    Declaration() { table[Prop::TYPE_ID] = std::make_unique<Prop>(); }

    const ACTResource *get(uint8_t type) const { return table[type].get(); }

private:
    std::array<std::unique_ptr<ACTResource>, 256> table;
};

const Declaration hash;

}

const ACTResource *Hash::getPrototype(uint8_t type) {
    return hash.get(type);
}

}
