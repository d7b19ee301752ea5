#!/usr/bin/python3
"""A hyperspectral reflectance cube to CIELAB and CIEDE2000 against a reference spectrum, block
by block, with Dask.

The cube is an ENVI image (its .hdr with a "wavelength" list) or a zarr array with a
"wavelengths" attribute, of shape (rows, columns, bands). The reference is a pixel of the cube
(--pixel ROW,COLUMN) or a text file of reflectances at the cube's wavelengths (--reference).
The results are written to a zarr store chunk by chunk: "Lab" (rows, columns, 3) and "dE00"
(rows, columns); nothing holds the whole cube in memory.

    hyperspectral.py cube.hdr out.zarr --pixel 10,20 --scale fraction
    hyperspectral.py cube.zarr out.zarr --reference paper.txt --scheduler tcp://10.0.0.5:8786
"""

import argparse
import sys

import dask.array as da
import numpy as np
import zarr

import tintrate
import tintrate.dask as td


def open_cube(path, chunk):
    """(Dask array of shape (rows, columns, bands), wavelengths in nm)."""
    if path.endswith(".hdr"):
        import spectral
        image = spectral.open_image(path)
        wavelengths = np.asarray([float(w) for w in image.metadata["wavelength"]])
        data = image.open_memmap()  # (rows, columns, bands), read lazily
    else:
        data = zarr.open_array(path, mode="r")
        wavelengths = np.asarray(data.attrs["wavelengths"], dtype=np.float64)
    cube = da.from_array(data, chunks=(chunk, chunk, -1))
    return cube, wavelengths


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("cube", help="ENVI header (.hdr) or zarr array")
    parser.add_argument("output", help="zarr store to write")
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--pixel", help="reference pixel ROW,COLUMN")
    where.add_argument("--reference", help="text file of reference reflectances")
    parser.add_argument("--scale", choices=["percent", "fraction"], default="percent",
                        help="reflectance unit of the cube (default percent)")
    parser.add_argument("--illuminant", default="D65")
    parser.add_argument("--observer", type=int, default=10)
    parser.add_argument("--chunk", type=int, default=256, help="rows and columns per block")
    parser.add_argument("--scheduler", help="address of a dask.distributed scheduler")
    args = parser.parse_args(argv)

    client = None
    if args.scheduler:
        from dask.distributed import Client
        client = Client(args.scheduler)

    cube, wavelengths = open_cube(args.cube, args.chunk)
    if args.pixel:
        row, column = (int(v) for v in args.pixel.split(","))
        reference = np.asarray(cube[row, column].compute(), dtype=np.float64)
    else:
        reference = np.loadtxt(args.reference, dtype=np.float64).ravel()
    conditions = dict(observer=args.observer, illuminant=args.illuminant, scale=args.scale)
    reference_lab = tintrate.sd_to_Lab(reference, wavelengths, **conditions)
    lab = td.sd_to_Lab(cube, wavelengths, **conditions)
    dE00 = td.delta_E(reference_lab, lab)

    store = zarr.DirectoryStore(args.output)
    writes = [da.to_zarr(a, store, component=name, overwrite=True, compute=False)
              for name, a in (("Lab", lab), ("dE00", dE00))]
    da.compute(*writes)
    group = zarr.open_group(store, mode="a")
    group.attrs.update({"reference_Lab": [float(v) for v in reference_lab],
                        "illuminant": args.illuminant, "observer": args.observer})
    mean = da.nanmean(da.from_zarr(store, component="dE00")).compute()
    print(f"{args.output}: Lab {group['Lab'].shape}, dE00 {group['dE00'].shape}; "
          f"mean dE00 {mean:.3f}")
    if client is not None:
        client.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
