# Values of the deployment: key texts, addresses and version. They feed the
# literal generator and the resource enciphering step, so each is written once.
include(${CMAKE_SOURCE_DIR}/config/deployment.cmake)
include(${CMAKE_SOURCE_DIR}/cmake/CatalogAddressCheck.cmake)
