# The library's layers, lowest first. Folders of one layer (comma-separated) are siblings: they
# use the layers below and never each other. Read by CMakeLists.txt (one object library per
# folder, linking the layer below) and by cmake/layer_check.cmake (the include check).
set(SMSKIT_LAYERS platform connect util "commconnect,netconnect" gsm xsms "emi,bmg,terminal")
