#include <quorin/gameui/backgrounds.hpp>
