# Build-time settings of the self-updater.
#
# QUILLANE_UPDATE_KEY_APPS_1: the Ed25519 PUBLIC key (32 bytes, standard
#   Base64, 44 characters) that the update store signs the manifest with,
#   key id "apps-1". Never put a private key here. While it holds the
#   placeholder, the program refuses every manifest.
# QUILLANE_MANIFEST_URL: the https address of the update manifest.

set(QUILLANE_UPDATE_KEY_APPS_1 "REPLACE_WITH_APPS_1_ED25519_PUBLIC_KEY_BASE64"
    CACHE STRING "Base64 Ed25519 public key of the update signing key apps-1")
set(QUILLANE_MANIFEST_URL "https://updates.velmora.invalid/quillane/manifest.json"
    CACHE STRING "https address of the update manifest")

if(NOT QUILLANE_UPDATE_KEY_APPS_1 MATCHES "^[A-Za-z0-9_]+$"
   AND NOT QUILLANE_UPDATE_KEY_APPS_1 MATCHES "^[A-Za-z0-9+/]+=*$")
  message(FATAL_ERROR "QUILLANE_UPDATE_KEY_APPS_1 must be the Base64 text of a public key")
endif()
if(NOT QUILLANE_MANIFEST_URL MATCHES "^https://[A-Za-z0-9.-]+(:[0-9]+)?/[A-Za-z0-9._~/-]*manifest\\.json$")
  message(FATAL_ERROR "QUILLANE_MANIFEST_URL must be an https address ending in /manifest.json")
endif()

if(TARGET quillane_update)
  target_compile_definitions(quillane_update PRIVATE
    "QUILLANE_UPDATE_KEY_APPS_1=\"${QUILLANE_UPDATE_KEY_APPS_1}\""
    "QUILLANE_MANIFEST_URL=\"${QUILLANE_MANIFEST_URL}\"")
endif()
