/*
 * Makes an id from a generator created for that call alone, so that threads share none.
 */
#include "base/uuid.hpp"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "base/text.hpp"

namespace velmora {

std::string new_uuid() { return boost::uuids::to_string(boost::uuids::random_generator()()); }

std::string id_or_new_uuid(const std::optional<std::string>& id) { return has_text(id) ? *id : new_uuid(); }

}  // namespace velmora
