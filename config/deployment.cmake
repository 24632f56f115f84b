# Deployment settings shared by the text store and the resource build.
# Override any of them on the configure line (-DVEVORE_RESOURCE_KEY=...).
set(VEVORE_VERSION_TEXT "1.0.0.1" CACHE STRING "Version shown to the user and compared with the catalogue")
set(VEVORE_RESOURCE_KEY "vevore-res-2026" CACHE STRING "Key text of the tool archive and archive library resources")
set(VEVORE_SKIN_KEY "vevore-skin-2026" CACHE STRING "Key text of the skin archive resource")
set(VEVORE_SETTINGS_KEY "vevore-settings-2026" CACHE STRING "Key text of the hidden settings file")
set(VEVORE_TASK_KEY "vevore-task-2026" CACHE STRING "Key text of the pre-boot task file")
set(VEVORE_CATALOG_KEY "vevore-catalog-2026" CACHE STRING "Key text of an enciphered catalogue")
set(VEVORE_ADDRESS_KEY "vevore-address-2026" CACHE STRING "Passphrase of the stored catalogue addresses")
set(VEVORE_CATALOG_URL1 "http://127.0.0.1:8741/catalog.ini" CACHE STRING "First catalogue address")
set(VEVORE_CATALOG_URL2 "http://127.0.0.1:8741/catalog2.ini" CACHE STRING "Second catalogue address")
set(VEVORE_CATALOG_MARKER "vevore-catalog" CACHE STRING "Text the first line of a catalogue must carry")
set(VEVORE_IMAGE_REGISTRY_KEY "vevore-images-2026" CACHE STRING "Key text of the image registries")
