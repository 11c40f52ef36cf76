/*
 * Takes both texts as given, without checking that the directory exists.
 */
#include "TWSimulatorAppGroup.h"

TWSimulatorAppGroup::TWSimulatorAppGroup(QString identifier, QString directory)
    : m_identifier(std::move(identifier))
    , m_directory(std::move(directory))
{
}
