# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack before it packs a build configured with TARVOLIN_NATIVE=ON: a
# program tuned to the build machine's CPU may stop with an illegal
# instruction on the machines the package is installed on.
message(FATAL_ERROR
  "this build is tuned to its machine's CPU (TARVOLIN_NATIVE=ON); "
  "make packages from a build configured with -DTARVOLIN_NATIVE=OFF")
