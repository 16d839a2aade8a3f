#include "plateforme.hpp"
