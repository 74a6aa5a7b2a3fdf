#ifndef DATA_MISSION_MODEL_RESOURCE_H
#define DATA_MISSION_MODEL_RESOURCE_H

#include "Resource.h"

namespace Utilities {
class ModelBuilder;
}

namespace Data::Mission {

class IFF;

// A resource that can also build a mesh model.
class ModelResource : public Resource {
public:
    ModelResource() = default;
    ModelResource(const ModelResource &other) = default;

    // A model built with the help of a container; no type builds one this way, so null.
    virtual Utilities::ModelBuilder *createModel(const IFF *container, const std::vector<std::string> *arguments) const;
    // A new model owned by the caller, or null when the resource holds none.
    virtual Utilities::ModelBuilder *createModel(const std::vector<std::string> *arguments) const = 0;
};

}

#endif // DATA_MISSION_MODEL_RESOURCE_H
