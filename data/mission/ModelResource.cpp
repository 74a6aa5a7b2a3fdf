/*
 * Supplies the container-aware model builder, which builds nothing and returns null.
 */
#include "ModelResource.h"

namespace Data::Mission {

Utilities::ModelBuilder *ModelResource::createModel(const IFF *, const std::vector<std::string> *) const {
    return nullptr;
}

}
