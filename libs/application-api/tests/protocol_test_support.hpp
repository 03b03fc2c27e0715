#pragma once

#include "norvane/domain/testing/records.hpp"

namespace norvane_application_api::test_support {
using namespace norvane_domain::testing;
namespace json = norvane_domain::json;
namespace codec = norvane_domain::json::codec;
}  // namespace norvane_application_api::test_support
